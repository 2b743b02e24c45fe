import { describe, expect, it, vi } from 'vitest';
import { createStore } from '../providers/store';
import { initialProviderState, type ProviderState } from '../providers/store';
import { greetingText, shortGreetingText, type Greeting } from './chat_texts';
import { checkConnection } from './connection_check';

function run(model: string, listing: string[] | Error) {
  const providers = createStore<ProviderState>(initialProviderState());
  providers.set({ activeRecord: { ...providers.get().activeRecord, model } });
  const greetings: Greeting[] = [];
  const saved: string[] = [];
  vi.spyOn(console, 'log').mockImplementation(() => {});
  const done = checkConnection({
    providers,
    listModels: async () => {
      if (listing instanceof Error) throw listing;
      return listing;
    },
    saveRecord: async (record) => saved.push(record.model),
    greet: (g) => greetings.push(g),
  });
  return done.then(() => ({ state: providers.get(), greetings, saved }));
}

describe('connection check', () => {
  it.each([
    ['a model listed with its tag is kept', 'llama3', ['llama3:latest'], 'llama3', 'B'],
    ['a model not served is replaced by the first chat model', 'gpt-4o', ['nomic-embed-text', 'qwen2.5:7b'], 'qwen2.5:7b', 'A'],
    ['an embedding model is replaced by the first chat model', 'nomic-embed-text', ['nomic-embed-text', 'llama3:8b'], 'llama3:8b', 'A'],
    ['an empty listing keeps the model and greets', 'llama3', [], 'llama3', 'B'],
  ])('%s', async (_case, model, listing, expectedModel, kind) => {
    const { state, greetings, saved } = await run(model, listing);
    expect(state.status).toBe('online');
    expect(state.activeRecord.model).toBe(expectedModel);
    expect(greetings.map((g) => g.kind)).toEqual([kind]);
    expect(saved).toEqual(expectedModel === model ? [] : [expectedModel]);
  });

  it('an unreachable server only sets "offline"', async () => {
    const { state, greetings } = await run('llama3', new Error('ECONNREFUSED'));
    expect(state.status).toBe('offline');
    expect(greetings).toEqual([]);
  });
});

describe('greetings', () => {
  it.each([
    [{ kind: 'A', model: 'qwen2.5:7b' }, '✅ **¡Listo para usar!** Detectado **Ollama** corriendo localmente.\n- **Modelo activo**: `qwen2.5:7b`', '✅ ¡Detectado! Ollama corriendo. Modelo activo: **qwen2.5:7b**'],
    [{ kind: 'B', name: 'OpenAI', model: 'gpt-4o' }, '✅ **¡Listo para usar!** Conectado con **OpenAI**.\n- **Modelo activo**: `gpt-4o`', '✅ ¡Conectado! OpenAI está corriendo.'],
  ] as [Greeting, string, string][])('%o', (greeting, readyLines, short) => {
    const full = greetingText(greeting).split('\n\n');
    expect(full[1]).toBe(readyLines);
    expect(full.at(-1)).toBe('¿En qué gran proyecto u objetivo trabajaremos hoy?');
    expect(shortGreetingText(greeting)).toBe(short);
  });
});
