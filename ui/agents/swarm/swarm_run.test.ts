import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setCompanionBaseUrl } from '../../lib/companion';
import { PERSONAS } from './personas';
import { entryFromEvent, failureEntries, readSwarmStream, runSwarm, type LogEntry } from './swarm_run';

const encoder = new TextEncoder();

/** A body delivered in the given pieces of bytes. */
function streamOf(...pieces: (string | Uint8Array)[]): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(controller) {
      for (const p of pieces) controller.enqueue(typeof p === 'string' ? encoder.encode(p) : p);
      controller.close();
    },
  });
}

async function read(body: ReadableStream<Uint8Array>): Promise<LogEntry[]> {
  const log: LogEntry[] = [];
  await readSwarmStream(body, (entries) => log.push(...entries));
  return log;
}

describe('readSwarmStream', () => {
  it('reassembles lines and characters cut between reads, skips other and broken lines', async () => {
    const bytes = encoder.encode('data: {"agent":"Diseñadora","msg":"¡Hecho!","color":"#ff7eb3"}\n');
    const log = await read(
      streamOf(bytes.slice(0, 20), bytes.slice(20, 25), bytes.slice(25), ': ping\n', 'data: {roto\n', 'event: x\n', 'data:{"agent":"sin espacio"}\n'),
    );
    expect(log).toEqual([{ agent: 'Diseñadora', msg: '¡Hecho!', color: '#ff7eb3' }]);
  });

  it('an event without colour shows in white', () => {
    expect(entryFromEvent({ agent: 'A', msg: 'm' })).toEqual({ agent: 'A', msg: 'm', color: '#fff' });
    expect(entryFromEvent({ agent: 'A', msg: 'm', color: '' }).color).toBe('#fff');
  });

  it('stops at the first event marked done', async () => {
    const log = await read(streamOf('data: {"agent":"A","msg":"uno"}\n', 'data: {"agent":"Orquestador","msg":"fin","isDone":true}\n', 'data: {"agent":"B","msg":"tarde"}\n'));
    expect(log.map((e) => e.msg)).toEqual(['uno', 'fin']);
  });

  it('a stream that ends without a done event still ends, its last line unterminated', async () => {
    const log = await read(streamOf('data: {"agent":"A","msg":"uno"}\n\n', 'data: {"agent":"B","msg":"dos"}'));
    expect(log.map((e) => e.msg)).toEqual(['uno', 'dos']);
  });

  it('a streamed model failure gets its guidance once', async () => {
    const log = await read(
      streamOf(
        'data: {"agent":"Sistema","msg":"❌ No hay proveedor de IA configurado: falta la clave de OpenAI","color":"#f87171"}\n',
        'data: {"agent":"B","msg":"❌ No hay proveedor de IA configurado"}\n',
      ),
    );
    expect(log.map((e) => e.msg)).toEqual([
      '❌ No hay proveedor de IA configurado: falta la clave de OpenAI',
      '⚠️ Sin proveedor IA configurado. Activando motor local (Ollama)...',
      '📖 Si el problema persiste, ve a: Centro CEO → Proveedores IA → Conecta tu API Key.',
      '❌ No hay proveedor de IA configurado',
    ]);
  });
});

describe('failureEntries', () => {
  it.each<[string, string[], string[]]>([
    ['No hay proveedor de IA', ['⚠️ Sin proveedor IA configurado. Activando motor local (Ollama)...', '📖 Si el problema persiste, ve a: Centro CEO → Proveedores IA → Conecta tu API Key.'], ['#fbbf24', '#94a3b8']],
    ['Ningún modelo habilitado (Ollama)', ['⚠️ Sin proveedor IA configurado. Activando motor local (Ollama)...', '📖 Si el problema persiste, ve a: Centro CEO → Proveedores IA → Conecta tu API Key.'], ['#fbbf24', '#94a3b8']],
    ['Ollama: connection refused', ['🤖 Ollama no responde. Verifica que esté corriendo: abre Terminal y escribe "ollama serve"'], ['#ff5f57']],
    ['Failed to fetch', ['📡 No se pudo conectar al servidor backend. ¿Está corriendo en el puerto 3001?'], ['#ff5f57']],
    ['NetworkError when attempting to fetch resource.', ['📡 No se pudo conectar al servidor backend. ¿Está corriendo en el puerto 3001?'], ['#ff5f57']],
    ['HTTP 429', ['❌ HTTP 429'], ['#ff5f57']],
  ])('%s', (message, msgs, colors) => {
    const entries = failureEntries(message);
    expect(entries.map((e) => e.msg)).toEqual(msgs);
    expect(entries.map((e) => e.color)).toEqual(colors);
    expect(entries.every((e) => e.agent === (msgs[0].startsWith('❌') ? 'Error' : 'Sistema'))).toBe(true);
  });
});

describe('runSwarm', () => {
  const fetchMock = vi.fn<typeof fetch>();
  beforeEach(() => {
    setCompanionBaseUrl('http://companion.test');
    vi.stubGlobal('fetch', fetchMock);
    localStorage.setItem('kelt_token', 'tok');
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    fetchMock.mockReset();
    localStorage.clear();
    setCompanionBaseUrl(null);
  });

  async function run(): Promise<LogEntry[]> {
    const log: LogEntry[] = [];
    await runSwarm('Construye un login', [PERSONAS[1], PERSONAS[0]], (e) => log.push(...e));
    return log;
  }

  it('posts the objective and the personas in selection order with the session', async () => {
    fetchMock.mockResolvedValue(new Response(streamOf('data: {"agent":"A","msg":"ok","isDone":true}\n'), { status: 200 }));
    expect(await run()).toEqual([{ agent: 'A', msg: 'ok', color: '#fff' }]);
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe('http://companion.test/api/swarm/execute');
    expect((init?.headers as Record<string, string>).Authorization).toBe('Bearer tok');
    const body = JSON.parse(String(init?.body));
    expect(body.task).toBe('Construye un login');
    expect(body.agents).toEqual([
      { id: 'p2', name: 'Diseñadora (Visionaria)', role: 'UI/UX & Frontend', color: '#ff7eb3', description: PERSONAS[1].description },
      { id: 'p1', name: 'Fundador (El Creador)', role: 'Chief Visionary Officer', color: '#00f5d4', description: PERSONAS[0].description },
    ]);
  });

  it.each<[string, Response, string]>([
    ['the reply error', new Response(JSON.stringify({ error: 'Demasiadas peticiones' }), { status: 429 }), '❌ Demasiadas peticiones'],
    ['HTTP status without an error member', new Response('{}', { status: 500 }), '❌ HTTP 500'],
    ['unknown when the reply is not JSON', new Response('<html>', { status: 502 }), '❌ Error desconocido'],
  ])('a failure status fails the run with %s', async (_name, response, msg) => {
    fetchMock.mockResolvedValue(response);
    expect(await run()).toEqual([{ agent: 'Error', msg, color: '#ff5f57' }]);
  });

  it('an unreachable companion gets the backend guidance', async () => {
    fetchMock.mockRejectedValue(new TypeError('Failed to fetch'));
    expect((await run()).map((e) => e.msg)).toEqual(['📡 No se pudo conectar al servidor backend. ¿Está corriendo en el puerto 3001?']);
  });
});
