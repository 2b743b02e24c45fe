import { describe, expect, it } from 'vitest';
import type { ProviderRecord } from '../../assistant/providers/types';
import { ENGINE_TILES, isActiveModel, tileState } from './roles';
import type { InstalledModel } from './installed';

const rec = (provider: string, name: string, model: string): ProviderRecord => ({ provider, name, model, baseUrl: '', apiKey: '' });
const model = (source: InstalledModel['source'], name: string) => ({ source, name }) as InstalledModel;

describe('active models and tiles', () => {
  it.each([
    ['ollama', 'qwen3:8b', rec('ollama', 'Ollama (Local)', 'qwen3:8b'), true],
    ['ollama', 'qwen3:8b', rec('ollama', 'Ollama (Local)', 'qwen3:14b'), true],
    ['ollama', 'qwen3:8b', rec('openai', 'OpenAI', 'qwen3:8b'), false],
    ['lmstudio', 'phi-3', rec('openai', 'LM Studio (Local)', 'phi-3'), true],
    ['lmstudio', 'phi-3', rec('openai', 'GPT4All (Local)', 'phi-3'), false],
    ['gpt4all', 'phi-3', rec('openai', 'GPT4All (Local)', 'phi-3'), true],
    ['gguf', 'x.gguf', rec('ollama', 'Ollama', 'x.gguf'), false],
  ] as const)('%s %s', (source, name, active, expected) => {
    expect(isActiveModel(source, name, active)).toBe(expected);
  });

  it('shows a tile active by provider or name, else detected when it holds models', () => {
    const [ollama, lmstudio, gpt4all] = ENGINE_TILES;
    const models = [model('ollama', 'a'), model('lmstudio', 'b'), model('lmstudio', 'c')];
    const active = rec('openai', 'LM Studio (Local)', 'b');
    expect(tileState(ollama, active, models)).toEqual({ active: false, detected: true, count: 1 });
    expect(tileState(lmstudio, active, models)).toEqual({ active: true, detected: false, count: 2 });
    expect(tileState(gpt4all, active, models)).toEqual({ active: false, detected: false, count: 0 });
  });
});
