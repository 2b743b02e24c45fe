import { describe, expect, it, vi } from 'vitest';
import type { ChatMessage } from '../chat/message';
import { autoModeStep, availableProviders } from './auto_step';
import { readRoutingKeys } from './routing_keys';
import type { LocalOllamaState, RoutingResult } from './types';

const start: RoutingResult = { text: '', intent: 'chat', provider: 'openai', baseUrl: 'https://proxy.example/v1', model: 'gpt-4o-mini', key: 'sk-active', hybrid: true };
const online = (...models: string[]): LocalOllamaState => ({ status: 'online', models });
const offline: LocalOllamaState = { status: 'offline', models: [] };

/** A secure store holding these secrets by account name. */
const store = (secrets: Record<string, string>) => vi.fn(async (account: string) => secrets[account] ?? '');

async function route(text: string, local: LocalOllamaState, secrets: Record<string, string>) {
  const posted: ChatMessage[] = [];
  const result = await autoModeStep({ ...start, text }, { local, post: (m) => posted.push(m), readKey: store(secrets) });
  return { result, posted };
}

describe('routing keys and available providers', () => {
  it('reads one key per cloud provider under its account and drops empty or unreadable ones', async () => {
    const readKey = vi.fn(async (account: string) => {
      if (account === 'kelt_groq_key') throw new Error('keychain locked');
      return { kelt_openrouter_key: 'or-1', kelt_gemini_key: '', kelt_anthropic_key: 'ant-1', kelt_openai_key: 'oa-1' }[account] ?? '';
    });
    expect(await readRoutingKeys(readKey)).toEqual({ openrouter: 'or-1', anthropic: 'ant-1', openai: 'oa-1' });
    expect(readKey.mock.calls.map(([account]) => account).sort()).toEqual(
      ['kelt_anthropic_key', 'kelt_gemini_key', 'kelt_groq_key', 'kelt_openai_key', 'kelt_openrouter_key'],
    );
  });

  it.each([
    ['local up with models, keys in any order', online('llama3.1'), { openai: 'k', openrouter: 'k', gemini: 'k' }, ['ollama', 'openrouter', 'gemini', 'openai']],
    ['local up without models', online(), { groq: 'k' }, ['groq']],
    ['local down', { status: 'offline', models: ['llama3.1'] }, { anthropic: 'k' }, ['anthropic']],
    ['local still unknown', { status: 'idle', models: ['llama3.1'] }, {}, []],
  ])('%s', (_name, local, keys, available) => {
    expect(availableProviders(local, keys)).toEqual(available);
  });
});

describe('Auto Mode step', () => {
  it('does nothing without any available provider', async () => {
    const { result, posted } = await route('arregla este bug', offline, {});
    expect(result).toEqual({ ...start, text: 'arregla este bug' });
    expect(posted).toEqual([]);
  });

  it('keeps a short bug report on the local model', async () => {
    const { result, posted } = await route('arregla este bug', online('nomic-embed-text', 'phi3', 'qwen2.5:7b'), { kelt_groq_key: 'gsk-1' });
    expect(posted).toEqual([{ role: 'ai', text: '✨ **Auto Mode:** Complejidad manejable. Desviado a Local (Ollama) para privacidad absoluta y costo $0.' }]);
    expect(result).toEqual({ ...start, text: 'arregla este bug', intent: 'debug', provider: 'ollama', baseUrl: 'http://127.0.0.1:11434', model: 'qwen2.5:7b', key: '' });
  });

  it.each([
    [['phi3', 'gemma2'], 'gemma2'],
    [['nomic-embed-text', 'phi3'], 'phi3'],
    [['nomic-embed-text'], 'llama3.1'],
  ])('picks the local model from %j: %s', async (models, model) => {
    const { result } = await route('hola', online(...models), {});
    expect(result.model).toBe(model);
  });

  it('sends an architecture question to Gemini with its routing key', async () => {
    const { result, posted } = await route('¿Qué arquitectura escalable uso?', online('llama3.1'), { kelt_gemini_key: 'AIza-1' });
    expect(posted).toEqual([{ role: 'ai', text: '✨ **Auto Mode:** Alta complejidad semántica detectada en architect. Usando gemini.' }]);
    expect(result).toEqual({
      ...start, text: '¿Qué arquitectura escalable uso?', intent: 'architect', hybrid: false,
      provider: 'gemini', baseUrl: 'https://generativelanguage.googleapis.com', model: 'gemini-1.5-pro', key: 'AIza-1',
    });
  });

  it.each([
    ['openrouter', 'https://openrouter.ai/api', 'google/gemini-2.5-pro'],
    ['groq', 'https://api.groq.com/openai', 'llama3-70b-8192'],
    ['gemini', 'https://generativelanguage.googleapis.com', 'gemini-1.5-pro'],
    ['anthropic', 'https://api.anthropic.com', 'claude-3-7-sonnet-20250219'],
    ['openai', 'https://api.openai.com', 'gpt-4o'],
  ])('a simple question with only %s goes there', async (provider, baseUrl, model) => {
    const { result, posted } = await route('¿qué hora es?', offline, { [`kelt_${provider}_key`]: `key-${provider}` });
    expect(posted).toEqual([{ role: 'ai', text: '✨ **Auto Mode:** Fallback a recursos disponibles.' }]);
    expect(result).toEqual({ ...start, text: '¿qué hora es?', hybrid: false, provider, baseUrl, model, key: `key-${provider}` });
  });

  it('sends a 700-word error log to Anthropic through local compression', async () => {
    const log = ['TypeError: x is undefined', ...Array(696).fill('at frame')].join(' ');
    const { result, posted } = await route(log, online('llama3.1'), { kelt_anthropic_key: 'ant-1' });
    expect(posted).toEqual([{ role: 'ai', text: '✨ **Auto Mode:** Carga masiva de datos: Comprimiendo contexto con Local antes de usar Premium.' }]);
    expect(result).toMatchObject({ intent: 'debug', hybrid: true, provider: 'anthropic', baseUrl: 'https://api.anthropic.com', model: 'claude-3-7-sonnet-20250219', key: 'ant-1' });
  });

  it('sends a massive plain request to the first cloud provider, compressed locally', async () => {
    const text = Array(650).fill('hola').join(' ');
    const { result } = await route(text, online('llama3.1'), { kelt_groq_key: 'gsk-1', kelt_openai_key: 'oa-1' });
    expect(result).toMatchObject({ intent: 'chat', hybrid: true, provider: 'groq', baseUrl: 'https://api.groq.com/openai', model: 'llama3-70b-8192', key: 'gsk-1' });
  });
});
