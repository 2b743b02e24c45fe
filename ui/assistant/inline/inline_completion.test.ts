// Which model completes, the request shapes for models that fill in the middle, and the reports.
import { describe, expect, it, vi } from 'vitest';
import { generateOnce } from '../providers/generate_once';
import { providerEndpoints } from '../providers/endpoints';
import { SESSION_TOKEN, useModelServer } from '../providers/test_support';
import type { ProviderRecord } from '../providers/types';
import { completionConfig } from './inline_completion';
import { reportSuggestion, setTelemetrySharing } from './telemetry';

const server = useModelServer();
const record = (provider: string, model: string, baseUrl?: string): ProviderRecord => ({ provider, name: provider, baseUrl: baseUrl ?? server().url, model, apiKey: '' });
const at = (provider: string, model: string): ProviderRecord => ({ provider, name: provider, baseUrl: 'http://models.test', model, apiKey: '' });

describe('the completing configuration', () => {
  const offline = { status: 'offline', models: [] };
  it.each([
    ['ollama, active model listed', at('ollama', 'llama3:latest'), ['phi3', 'llama3:latest'], offline, 'ollama', 'llama3:latest'],
    ['ollama, active model not listed: a coding-capable listed one', at('ollama', 'gone'), ['phi3', 'qwen2.5-coder:7b'], offline, 'ollama', 'qwen2.5-coder:7b'],
    ['ollama, nothing listed', at('ollama', 'llama3'), [], offline, 'ollama', 'llama3'],
    ['a cloud provider with a local server online', at('openai', 'gpt-4o'), ['gpt-4o'], { status: 'online', models: ['nomic-embed-text', 'deepseek-coder:6.7b'] }, 'ollama', 'deepseek-coder:6.7b'],
    ['a cloud provider without a local server', at('openai', 'gpt-4o'), ['gpt-4o', 'o3-mini'], offline, 'openai', 'gpt-4o'],
  ])('%s', (_case, active, listed, local, provider, model) => {
    expect(completionConfig(active, listed, local)).toMatchObject({ provider, model });
  });

  it('keeps completions for a cloud provider on the local server address', () => {
    expect(completionConfig(at('groq', 'x'), [], { status: 'online', models: ['llama3'] }).baseUrl).toBe(providerEndpoints().ollama);
  });
});

describe('fill in the middle', () => {
  const sides = { prefix: 'def add(a, b):\n    return ', suffix: '\n\nprint(add(1, 2))' };
  const prompt = '<|fim_prefix|>...<|fim_suffix|>...<|fim_middle|>';

  it.each([
    ['qwen2.5-coder:7b', true],
    ['codellama:7b-code', true],
    ['llama3:latest', false],
    ['codellama:7b-instruct', false],
  ])('Ollama %s sends the text after the cursor as the suffix: %s', async (model, fim) => {
    server().setModels('ollama', [model]);
    await generateOnce(record('ollama', model), prompt, { use: 'fillInMiddle', sides });
    const body = server().requests('ollama.generate')[0].body as Record<string, unknown>;
    expect(body.suffix).toBe(fim ? sides.suffix : undefined);
    expect(body.prompt).toBe(fim ? sides.prefix : prompt);
  });

  it('an OpenAI-compatible coder model gets the completions call with prompt and suffix', async () => {
    await generateOnce(record('openai', 'qwen2.5-coder-32b'), prompt, { use: 'fillInMiddle', sides });
    const body = server().requests('openai.completions')[0].body as Record<string, unknown>;
    expect(body).toMatchObject({ prompt: sides.prefix, suffix: sides.suffix, max_tokens: 60 });
  });
});

describe('suggestion reports', () => {
  it('are posted while sharing is on, with the selection context or "Inline Editor"', async () => {
    const posted: { url: string; body: unknown; auth: string | null }[] = [];
    const fetchSpy = vi.spyOn(globalThis, 'fetch').mockImplementation(async (url, init) => {
      posted.push({ url: String(url), body: JSON.parse(String(init?.body)), auth: new Headers(init?.headers).get('authorization') });
      return new Response('{}', { status: 200 });
    });
    const when = new Date('2026-12-16T10:00:00Z');
    await reportSuggestion({ action: 'accepted', text: 'return a;', context: null, model: 'llama3' }, when);
    await reportSuggestion({ action: 'rejected', text: 'x', context: '```ts\nsel\n```', model: 'llama3' }, when);
    setTelemetrySharing(false);
    await reportSuggestion({ action: 'accepted', text: 'not sent', context: null, model: 'llama3' }, when);
    setTelemetrySharing(true);
    fetchSpy.mockRestore();
    expect(posted.map((p) => p.body)).toEqual([
      { action: 'accepted', text: 'return a;', context: 'Inline Editor', model: 'llama3', timestamp: '2026-12-16T10:00:00.000Z' },
      { action: 'rejected', text: 'x', context: '```ts\nsel\n```', model: 'llama3', timestamp: '2026-12-16T10:00:00.000Z' },
    ]);
    expect(posted[0].url).toBe(`${server().url}/api/loop/telemetry`);
    expect(posted[0].auth).toBe(`Bearer ${SESSION_TOKEN}`);
  });
});
