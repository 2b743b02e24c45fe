import { describe, expect, it, vi } from 'vitest';
import type { AgentRequest } from '../agent/types';
import type { RoutingResult } from '../routing/types';
import { createChatList } from './chat_state';
import { createRequestControl, type SendDeps } from './send_request';

const RECORD = { provider: 'ollama', name: 'Ollama (Local)', baseUrl: 'http://127.0.0.1:11434', model: 'llama3', apiKey: '' };

function setup(overrides: Partial<SendDeps> = {}) {
  const list = createChatList();
  const thinking: boolean[] = [];
  const requests: AgentRequest[] = [];
  let finishAgent: () => void = () => {};
  const deps: SendDeps = {
    list,
    setThinking: (on) => {
      thinking.push(on);
      list.store.set({ isAiThinking: on });
    },
    activeRecord: () => RECORD,
    route: async (text, _hint, hooks) => {
      const shown = hooks.beforeSwarm ? hooks.beforeSwarm(text) : text;
      return { text: shown, intent: 'chat', provider: 'ollama', baseUrl: RECORD.baseUrl, model: 'qwen', key: '', hybrid: false } as RoutingResult;
    },
    project: () => ({ path: '/p', index: null, topLevelNames: [], activeFile: '/p/a.ts' }),
    loopContext: async () => 'bucle',
    isContinuousMode: () => false,
    showsContextInBubble: () => true,
    readFile: async (path) => {
      if (/AGENTS\.md$|rules\.md$/.test(path)) throw new Error(`Error leyendo ${path}`);
      return `contenido de ${path}`;
    },
    runCommand: async (text) => text.startsWith('/ppt '),
    retrievalSwitches: () => ({ useWeb: false, useMemory: false }),
    ragSearch: async () => 'recuperado',
    semanticSearch: async () => '',
    runAgent: (request, _project, signal) => {
      requests.push(request);
      const id = list.post({ role: 'ai', text: 'Hola' });
      return new Promise((resolve) => {
        // As the real loop does, a stopped run settles at once.
        signal.addEventListener('abort', () => resolve(undefined));
        finishAgent = () => {
          list.update(id, { role: 'ai', text: 'Hola mundo' });
          resolve(undefined);
        };
      });
    },
    ...overrides,
  };
  const control = createRequestControl(deps);
  const settle = () => new Promise((r) => setTimeout(r));
  return { list, control, thinking, requests, finish: () => finishAgent(), settle };
}

describe('sending a request', () => {
  it.each([[''], ['   \n ']])('a blank line %j sends nothing', async (text) => {
    const { control, list, requests } = setup();
    await control.send(text);
    expect(requests).toEqual([]);
    expect(list.store.get().messages).toHaveLength(1);
  });

  it('a second send while one runs is ignored, not queued', async () => {
    const { control, list, requests, finish, settle } = setup();
    const first = control.send('uno');
    void control.send('dos');
    await settle();
    finish();
    await first;
    const third = control.send('tres');
    await settle();
    finish();
    await third;
    expect(requests.map((r) => r.text)).toEqual(['uno', 'tres']);
    expect(list.store.get().messages.filter((m) => m.role === 'user').map((m) => m.text)).toEqual(['uno', 'tres']);
  });

  it("hands the agent the earlier conversation, the routed model and the companion's context", async () => {
    const { control, list, requests, finish, settle } = setup();
    list.post({ role: 'tool', text: 'leyendo', toolName: 'read_file' });
    list.post({ role: 'user', text: 'antes' });
    const sent = control.send('  ¿qué hace util.ts?  ');
    await settle();
    finish();
    await sent;
    const [request] = requests;
    expect(request.text).toBe('¿qué hace util.ts?');
    expect(request.history.map((m) => m.text)).toEqual([list.store.get().messages[0].text, 'antes']);
    expect(request.config).toMatchObject({ provider: 'ollama', model: 'qwen' });
    expect(request.loopContext).toBe('bucle');
  });

  it.each([
    ['code layout: the bubble shows the context', true, '[Contexto — a.ts]\n```\nx()\n```\n\n¿y esto?'],
    ['"ai" mode: the bubble shows only the question', false, '¿y esto?'],
  ])('%s', async (_case, inBubble, bubble) => {
    const { control, list, requests, finish, settle } = setup({ showsContextInBubble: () => inBubble });
    list.store.set({ selection: { badge: 'a.ts · 1 líneas seleccionadas', block: '[Contexto — a.ts]\n```\nx()\n```' } });
    const sent = control.send('¿y esto?');
    await settle();
    finish();
    await sent;
    expect(requests[0].text).toBe('[Contexto — a.ts]\n```\nx()\n```\n\n¿y esto?');
    expect(list.store.get().messages.find((m) => m.role === 'user')?.text).toBe(bubble);
    expect(list.store.get().selection).toBeNull();
  });

  it('a command runs instead of the agent, but not once files are attached in front of it', async () => {
    const { control, list, requests, finish, settle } = setup();
    await control.send('/ppt Ventas');
    expect(requests).toEqual([]);
    expect(list.store.get().running).toBe(false);
    list.store.set({ attachedFiles: ['/p/a.ts'] });
    const sent = control.send('/ppt Ventas');
    await settle();
    finish();
    await sent;
    expect(requests).toHaveLength(1);
  });

  it('attached files go in front of the request once, then are cleared', async () => {
    const { control, list, requests, finish, settle } = setup();
    list.store.set({ attachedFiles: ['/p/a.ts'] });
    const sent = control.send('explica');
    await settle();
    finish();
    await sent;
    expect(requests[0].text).toBe('## Archivos Adjuntos Seleccionados Manualmente (@):\n\n### Archivo: /p/a.ts\n```\ncontenido de /p/a.ts\n```\n\nexplica');
    expect(list.store.get().attachedFiles).toEqual([]);
  });

  it.each([
    ['both switches off: no search, no notice', false, false, null, ''],
    ['web on', true, false, '🧠 **Sistema RAG:** Buscando información en Internet ...', 'recuperado'],
    ['both on', true, true, '🧠 **Sistema RAG:** Buscando información en Internet + Memoria Colectiva...', 'recuperado'],
    ['memory on', false, true, '🧠 **Sistema RAG:** Buscando información en + Memoria Colectiva...', 'recuperado'],
  ])('retrieval, %s', async (_case, useWeb, useMemory, notice, context) => {
    const searches: unknown[] = [];
    const { control, list, requests, finish, settle } = setup({
      retrievalSwitches: () => ({ useWeb, useMemory }),
      ragSearch: async (body) => (searches.push(body), 'recuperado'),
    });
    const sent = control.send('¿qué es RAG?');
    await settle();
    finish();
    await sent;
    const notices = list.store.get().messages.filter((m) => m.role === 'system').map((m) => m.text);
    expect(notices).toEqual(notice ? [notice] : []);
    expect(searches).toEqual(notice ? [{ query: '¿qué es RAG?', useWeb, useMemory }] : []);
    expect(requests[0].semanticContext).toBe(context);
  });

  it.each([
    ['fragments only', false, '\n## FRAGMENTOS\n', '\n## FRAGMENTOS\n'],
    ['fragments, then the retrieval after a blank line', true, '\n## FRAGMENTOS\n', '\n## FRAGMENTOS\n\nrecuperado'],
    ['no fragment', true, '', 'recuperado'],
  ])('the project\'s fragments: %s', async (_case, useWeb, section, expected) => {
    const asked: [string, string][] = [];
    const { control, requests, finish, settle } = setup({
      retrievalSwitches: () => ({ useWeb, useMemory: false }),
      semanticSearch: async (path, text) => (asked.push([path, text]), section),
    });
    const sent = control.send('¿dónde se calcula el total?');
    await settle();
    finish();
    await sent;
    expect(asked).toEqual([['/p', '¿dónde se calcula el total?']]);
    expect(requests[0].semanticContext).toBe(expected);
  });

  it("the project's rules go with every request; the chat says so once", async () => {
    const { control, list, requests, finish, settle } = setup({
      readFile: async (path) => {
        if (path === '/p/AGENTS.md') return 'Usa pnpm, nunca npm.\n';
        throw new Error(`Error leyendo ${path}`);
      },
    });
    for (const text of ['uno', 'dos']) {
      const sent = control.send(text);
      await settle();
      finish();
      await sent;
    }
    expect(requests.map((r) => r.projectRules)).toEqual([
      '## REGLAS DEL PROYECTO (AGENTS.md)\nSigue estas reglas del proyecto en todo lo que hagas:\nUsa pnpm, nunca npm.',
      '## REGLAS DEL PROYECTO (AGENTS.md)\nSigue estas reglas del proyecto en todo lo que hagas:\nUsa pnpm, nunca npm.',
    ]);
    const notices = list.store.get().messages.filter((m) => m.role === 'system').map((m) => m.text);
    expect(notices).toEqual(['📐 Reglas del proyecto aplicadas: AGENTS.md']);
  });

  it('attached images go with the request that reaches the agent, then are cleared', async () => {
    const { control, list, requests, finish, settle } = setup();
    list.store.set({ attachedImages: ['data:image/png;base64,AAA'] });
    const sent = control.send('¿qué ves?');
    await settle();
    finish();
    await sent;
    expect(requests[0].images).toEqual(['data:image/png;base64,AAA']);
    expect(list.store.get().attachedImages).toEqual([]);
  });

  it('a failing loop context leaves it empty and the request goes on', async () => {
    const { control, requests, finish, settle } = setup({ loopContext: async () => Promise.reject(new Error('503')) });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const sent = control.send('hola');
    await settle();
    finish();
    await sent;
    expect(requests[0].loopContext).toBe('');
  });

  it('stop ends the request at once: flags cleared, what arrived stays, the next send runs', async () => {
    const { control, list, requests, finish, settle } = setup();
    const first = control.send('larga');
    await settle();
    expect(list.store.get().running).toBe(true);
    control.stop();
    expect(list.store.get()).toMatchObject({ running: false, isAiThinking: false });
    expect(list.store.get().messages.at(-1)).toEqual({ role: 'ai', text: 'Hola' });
    const next = control.send('otra');
    await settle();
    expect(requests.map((r) => r.text)).toEqual(['larga', 'otra']);
    finish(); // the second run's end
    await Promise.all([first, next]);
    expect(list.store.get().running).toBe(false);
  });

  it('the signal handed to the agent is aborted by stop', async () => {
    let signal: AbortSignal | undefined;
    const { control, settle } = setup({
      runAgent: (_r, _p, s) => {
        signal = s;
        return new Promise(() => {});
      },
    });
    void control.send('hola');
    await settle();
    expect(signal?.aborted).toBe(false);
    control.stop();
    expect(signal?.aborted).toBe(true);
  });
});
