import { describe, expect, it, vi } from 'vitest';
import type { ChatMessage } from '../chat/message';
import { swarmStep, type SwarmSend } from './swarm';
import type { RoutingResult } from './types';

const BASE = 'http://192.168.1.20:11434';
const start: RoutingResult = { text: 'ordena esta lista', intent: 'chat', provider: 'ollama', baseUrl: BASE, model: 'llama3', key: '', hybrid: false };

function deferred() {
  let resolve!: (text: string) => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<string>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('swarm with several models', () => {
  it('asks the first three chat models at once and asks the best one to consolidate', async () => {
    const pending = new Map<string, ReturnType<typeof deferred>>();
    const calls: [string, string, string][] = [];
    const send: SwarmSend = (baseUrl, model, prompt) => {
      calls.push([baseUrl, model, prompt]);
      const answer = deferred();
      pending.set(model, answer);
      return answer.promise;
    };
    const events: string[] = [];
    const post = (m: ChatMessage) => events.push(`${m.role}: ${m.text}`);

    const running = swarmStep(start, ['nomic-embed-text', 'llama3.1', 'qwen2.5', 'phi3', 'gemma2'], { post, send, setThinking: () => events.push('thinking') });
    await Promise.resolve();
    expect(calls).toEqual([
      [BASE, 'llama3.1', 'ordena esta lista'],
      [BASE, 'qwen2.5', 'ordena esta lista'],
      [BASE, 'phi3', 'ordena esta lista'],
    ]);
    // Answers arrive out of order; the consolidation keeps the order of the models.
    pending.get('phi3')!.resolve('Usa sorted().');
    pending.get('qwen2.5')!.reject(new Error('model "qwen2.5" not found'));
    pending.get('llama3.1')!.resolve('Usa list.sort().');
    const routed = await running;

    expect(events).toEqual(['thinking', 'system: 🔄 **Swarm (Auto):** Multiplexando consulta a múltiples agentes locales para fusionar la mejor respuesta...']);
    expect(routed).toEqual({ ...start, model: 'llama3.1', text: `El usuario hizo la siguiente solicitud: "ordena esta lista".

He enviado esta solicitud a diferentes modelos de IA en paralelo y obtuve estas respuestas:

[Respuesta de llama3.1]:
Usa list.sort().

---

[Error en qwen2.5]: model "qwen2.5" not found

---

[Respuesta de phi3]:
Usa sorted().

Tu tarea como agente consolidador es fusionar, analizar y sintetizar la mejor y más completa respuesta final para el usuario extrayendo lo mejor de cada una. No menciones "basado en las respuestas", actúa directamente como la IA definitiva resolviendo el problema.` });
  });

  it.each([
    [['phi3', 'mistral', 'qwen2:7b'], 'qwen2:7b'],
    [['gemma2', 'llama3.2:3b'], 'llama3.2:3b'],
    [['phi3', 'mistral'], 'phi3'],
    [['nomic-embed-text', 'mistral'], 'mistral'],
  ])('with %j the consolidation goes to %s', async (models, consolidator) => {
    const routed = await swarmStep(start, models, { post: () => {}, send: async () => 'ok' });
    expect(routed.model).toBe(consolidator);
  });
});

describe('swarm with one model or none', () => {
  it.each([
    [['gemma2'], 'gemma2'],
    [['phi3'], 'phi3'],
    [['nomic-embed-text'], 'llama3.1'],
    [[], 'llama3'],
  ])('with %j only the model changes, to %s', async (models, model) => {
    const post = vi.fn();
    const send = vi.fn();
    const routed = await swarmStep(start, models, { post, send });
    expect(routed).toEqual({ ...start, model });
    expect(post).not.toHaveBeenCalled();
    expect(send).not.toHaveBeenCalled();
  });
});

it('leaves text and model as they were when the swarm fails as a whole', async () => {
  const log = vi.spyOn(console, 'error').mockImplementation(() => {});
  const routed = await swarmStep(start, ['llama3.1', 'qwen2.5'], {
    post: () => {
      throw new Error('chat closed');
    },
    send: async () => 'ok',
  });
  expect(routed).toBe(start);
  expect(log).toHaveBeenCalled();
});
