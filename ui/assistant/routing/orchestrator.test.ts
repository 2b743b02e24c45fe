import { describe, expect, it, vi } from 'vitest';
import type { ChatMessage } from '../chat/message';
import type { ProviderRecord } from '../providers/types';
import { orchestrate } from './orchestrator';

const config = (name: string, provider: string, model: string): ProviderRecord => ({ provider, name, baseUrl: `https://${name}.test`, model, apiKey: '' });

const groq = config('Groq', 'groq', 'llama-3.1-70b-versatile');
const openai = config('OpenAI', 'openai', 'gpt-4o');
const gemini = config('Gemini', 'gemini', 'gemini-1.5-pro');
const mimo = config('Xiaomi MiMo', 'openai', 'mimo-7b');
const qwenCoder = config('HF', 'huggingface', 'Qwen/Qwen2.5-Coder-32B-Instruct');
const claude = config('Claude', 'anthropic', 'claude-3-5-sonnet-20241022');
const deepseek = config('DS', 'deepseek', 'deepseek-chat');

describe('orchestrator', () => {
  it.each([
    ['a coding task goes to a MiMo configuration', 'Escribe una funcion', [groq, openai, mimo, claude], mimo],
    ['a coder model serves a coding task', 'review this CODE', [groq, qwenCoder, claude], qwenCoder],
    ['anthropic serves a coding task', 'hay un Bug aquí', [openai, claude, deepseek], claude],
    ['deepseek serves a coding task', 'fix the bug', [groq, deepseek], deepseek],
    ['a coding task without a specialist takes the first', 'codigo roto', [groq, openai], groq],
    ['a general task goes to openai', 'resume este texto', [groq, claude, openai, gemini], openai],
    ['a general task goes to gemini', 'traduce esto', [deepseek, gemini, openai], gemini],
    ['a general task without a generalist takes the first', 'hola', [claude, groq], claude],
    ['the accented word is not a coding word', 'mejora este código', [claude, openai], openai],
  ])('%s', (_name, text, enabled, chosen) => {
    expect(orchestrate(enabled, groq, text, () => {})).toBe(chosen);
  });

  it('announces the analysis and the assignment', () => {
    const posted: ChatMessage[] = [];
    orchestrate([groq, openai, claude], groq, 'fix the bug', (m) => posted.push(m));
    expect(posted).toEqual([
      { role: 'system', text: '🧠 **Orquestador:** Analizando tarea para enrutar entre 3 modelos habilitados...' },
      { role: 'system', text: '🧠 **Orquestador:** Tarea asignada a **Claude (claude-3-5-sonnet-20241022)** por ser el más apto.' },
    ]);
  });

  it('keeps the active configuration when the choice fails', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const broken = { ...openai, name: undefined } as unknown as ProviderRecord;
    const posted: ChatMessage[] = [];
    expect(orchestrate([broken, claude], groq, 'fix the bug', (m) => posted.push(m))).toBe(groq);
    expect(log).toHaveBeenCalledWith('Error en orquestador, usando principal', expect.any(TypeError));
    expect(posted).toHaveLength(1);
  });
});
