import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { KEY_SENTINEL } from '../providers/keys';
import { providerStore, resetProviderState } from '../providers/store';
import type { ProviderRecord } from '../providers/types';
import { routeRequest, type RouteDeps, type RouteRequest } from './route_request';
import { flagsFor } from './strategy';

const localOllama: ProviderRecord = { provider: 'ollama', name: 'Ollama (Local)', baseUrl: 'http://127.0.0.1:11434', model: 'llama3.1', apiKey: '' };
const openai: ProviderRecord = { provider: 'openai', name: 'OpenAI', baseUrl: 'https://api.openai.com', model: 'gpt-4o-mini', apiKey: KEY_SENTINEL };
const claude: ProviderRecord = { provider: 'anthropic', name: 'Claude', baseUrl: 'https://api.anthropic.com', model: 'claude-3-5-sonnet-20241022', apiKey: 'ant-own' };

const request = (changes: Partial<RouteRequest> = {}): RouteRequest => ({
  text: 'hola',
  activeRecord: openai,
  enabledAiConfigs: [openai],
  swarmMode: false,
  availableModels: [],
  strategy: flagsFor('local'),
  local: { status: 'offline', models: [] },
  ...changes,
});

/** Dependencies that write every notice and every outside call into one timeline. */
function recorder(secrets: Record<string, string> = {}) {
  const timeline: string[] = [];
  const deps: RouteDeps = {
    post: (m) => timeline.push(`${m.role}: ${m.text}${m.modelRouted ? ` [${m.modelRouted}]` : ''}`),
    appendToLast: (text) => timeline.push(`+ ${text}`),
    setThinking: () => timeline.push('thinking'),
    readKey: vi.fn(async (account: string) => secrets[account] ?? ''),
    sendSwarm: vi.fn(async (_base: string, model: string) => {
      timeline.push(`swarm ${model}`);
      return `answer of ${model}`;
    }),
    compress: vi.fn(async (model: string, _prompt: string, onPiece: (t: string) => void) => {
      timeline.push(`compress ${model}`);
      onPiece('summary');
      return 'summary';
    }),
  };
  return { timeline, deps };
}

beforeEach(() => providerStore.set({ storedKey: 'sk-stored' }));
afterEach(() => resetProviderState());

describe('routing steps', () => {
  it('with the local strategy serves the active configuration as it is, its stored key resolved', async () => {
    const { timeline, deps } = recorder({ kelt_groq_key: 'gsk-1' });
    const routed = await routeRequest(request({ text: 'arregla este bug' }), deps);
    expect(routed).toEqual({ text: 'arregla este bug', intent: 'chat', provider: 'openai', baseUrl: 'https://api.openai.com', model: 'gpt-4o-mini', key: 'sk-stored', hybrid: false });
    expect(timeline).toEqual([]);
    expect(deps.readKey).not.toHaveBeenCalled();
  });

  it.each([
    ['one enabled configuration', [openai], undefined, false],
    ['two enabled configurations', [openai, claude], undefined, true],
    ['two enabled configurations and a tool hint', [openai, claude], 'replace_in_file', false],
  ])('orchestrator with %s: runs %s', async (_name, enabledAiConfigs, toolHint, runs) => {
    const { timeline, deps } = recorder();
    const routed = await routeRequest(request({ text: 'fix the bug', enabledAiConfigs, toolHint }), deps);
    expect(routed.provider).toBe(runs ? 'anthropic' : 'openai');
    expect(routed.key).toBe(runs ? 'ant-own' : 'sk-stored');
    expect(timeline.filter((line) => line.includes('Orquestador'))).toHaveLength(runs ? 2 : 0);
  });

  it.each([
    ['on, local configuration', true, localOllama, true],
    ['on, cloud configuration', true, openai, false],
    ['off, local configuration', false, localOllama, false],
  ])('swarm %s: runs %s', async (_name, swarmMode, activeRecord, runs) => {
    const { deps } = recorder();
    await routeRequest(request({ swarmMode, activeRecord, availableModels: ['llama3.1', 'qwen2.5'] }), deps);
    expect(deps.sendSwarm).toHaveBeenCalledTimes(runs ? 2 : 0);
  });

  it.each([
    ['auto', true],
    ['max', false],
  ] as const)('strategy %s with no available provider and a cloud configuration: hybrid pipeline runs %s', async (strategy, runs) => {
    const { deps } = recorder();
    const routed = await routeRequest(request({ text: 'explica esto', strategy: flagsFor(strategy) }), deps);
    expect(deps.compress).toHaveBeenCalledTimes(runs ? 1 : 0);
    expect(routed).toMatchObject({ intent: 'chat', provider: 'openai', hybrid: runs });
    expect(routed.text.startsWith('Actúa como Ingeniero de Software Principal.')).toBe(runs);
  });

  it('a local decision never runs the hybrid pipeline', async () => {
    const { deps } = recorder({ kelt_groq_key: 'gsk-1' });
    const routed = await routeRequest(request({ text: 'arregla este bug', strategy: flagsFor('auto'), local: { status: 'online', models: ['phi3'] } }), deps);
    expect(routed).toEqual({ text: 'arregla este bug', intent: 'debug', provider: 'ollama', baseUrl: 'http://127.0.0.1:11434', model: 'phi3', key: '', hybrid: true });
    expect(deps.compress).not.toHaveBeenCalled();
  });
});

describe('a whole request', () => {
  // Auto Mode reads the consolidation prompt, whose word "consolidador" holds the architecture
  // signal "solid": a swarm request under smart routing goes premium when a cloud key is present.
  it('orchestrator, chat hook, swarm and Auto Mode in order, for a local swarm', async () => {
    const { timeline, deps } = recorder({ kelt_anthropic_key: 'ant-1' });
    deps.beforeSwarm = (text) => {
      timeline.push('user message');
      return `CONTEXTO\n\n${text}`;
    };
    const routed = await routeRequest(
      request({
        text: 'corrige el bug',
        activeRecord: openai,
        enabledAiConfigs: [localOllama, openai],
        swarmMode: true,
        availableModels: ['llama3.1', 'qwen2.5'],
        strategy: flagsFor('max'),
        local: { status: 'online', models: ['llama3.1', 'qwen2.5'] },
      }),
      deps,
    );
    expect(timeline).toEqual([
      'system: 🧠 **Orquestador:** Analizando tarea para enrutar entre 2 modelos habilitados...',
      'system: 🧠 **Orquestador:** Tarea asignada a **Ollama (Local) (llama3.1)** por ser el más apto.',
      'user message',
      'thinking',
      'system: 🔄 **Swarm (Auto):** Multiplexando consulta a múltiples agentes locales para fusionar la mejor respuesta...',
      'swarm llama3.1',
      'swarm qwen2.5',
      'ai: ✨ **Auto Mode:** Alta complejidad semántica detectada en architect. Usando anthropic.',
    ]);
    expect(deps.sendSwarm).toHaveBeenCalledWith('http://127.0.0.1:11434', 'llama3.1', 'CONTEXTO\n\ncorrige el bug');
    expect(routed).toMatchObject({ intent: 'architect', provider: 'anthropic', model: 'claude-3-7-sonnet-20250219', key: 'ant-1', hybrid: false });
    expect(routed.text).toContain('"CONTEXTO\n\ncorrige el bug".');
    expect(routed.text).toContain('[Respuesta de qwen2.5]:\nanswer of qwen2.5');
  });

  it('a 700-word error log: orchestrator, Auto Mode to Anthropic, then local compression', async () => {
    const { timeline, deps } = recorder({ kelt_anthropic_key: 'ant-1' });
    const log = ['TypeError: x is undefined', ...Array(696).fill('at frame')].join(' ');
    const routed = await routeRequest(
      request({
        text: log,
        activeRecord: localOllama,
        enabledAiConfigs: [localOllama, openai],
        swarmMode: true,
        availableModels: ['llama3.1', 'qwen2.5'],
        strategy: flagsFor('auto'),
        local: { status: 'online', models: ['nomic-embed-text', 'gemma2'] },
      }),
      deps,
    );
    expect(timeline).toEqual([
      'system: 🧠 **Orquestador:** Analizando tarea para enrutar entre 2 modelos habilitados...',
      'system: 🧠 **Orquestador:** Tarea asignada a **OpenAI (gpt-4o-mini)** por ser el más apto.',
      'ai: ✨ **Auto Mode:** Carga masiva de datos: Comprimiendo contexto con Local antes de usar Premium.',
      'ai: ♻️ **Smart Economy:** Usando modelo Local para extraer pulpa técnica (ahorro masivo de tokens)...',
      'ai:  [Compresor Local (0 Tokens)]',
      'compress gemma2',
      '+ summary',
      'ai: ✅ Extracción completada. Enviando síntesis ultracondensada a anthropic (Premium) para resolución experta.',
    ]);
    expect(routed).toMatchObject({ intent: 'debug', provider: 'anthropic', baseUrl: 'https://api.anthropic.com', model: 'claude-3-7-sonnet-20250219', key: 'ant-1', hybrid: true });
    expect(routed.text).toContain(`--- CONTEXTO TÉCNICO RESUMIDO ---\nsummary\n\n--- PETICIÓN ---\n${log}\n\n`);
  });
});
