// One run of the swarm: the request to the companion, its streamed events into log entries, and
// the guidance shown when it fails.
import { companionFetch } from '../../lib/companion';
import { readDataJson, type ByteStream } from '../../lib/streams';
import { wireAgent, type Persona } from './personas';

export interface LogEntry {
  agent: string;
  msg: string;
  color: string;
}

export interface SwarmEvent {
  agent?: unknown;
  msg?: unknown;
  color?: unknown;
  isDone?: unknown;
}

export const CONNECTING_ENTRY: LogEntry = { agent: 'Sistema', msg: '🧠 Conectando con el Enjambre Neural...', color: '#a78bfa' };
const DEFAULT_COLOR = '#fff';
const ERROR_COLOR = '#ff5f57';

/** A streamed event as the console shows it. */
export function entryFromEvent(event: SwarmEvent): LogEntry {
  const color = typeof event.color === 'string' && event.color ? event.color : DEFAULT_COLOR;
  return { agent: String(event.agent ?? ''), msg: String(event.msg ?? ''), color };
}

/** Guidance for the failures a user can fix (no provider, Ollama down, companion unreachable); [] otherwise. */
export function guidanceFor(message: string): LogEntry[] {
  if (message.includes('No hay proveedor') || message.includes('habilitado')) {
    return [
      { agent: 'Sistema', msg: '⚠️ Sin proveedor IA configurado. Activando motor local (Ollama)...', color: '#fbbf24' },
      { agent: 'Sistema', msg: '📖 Si el problema persiste, ve a: Centro CEO → Proveedores IA → Conecta tu API Key.', color: '#94a3b8' },
    ];
  }
  if (message.includes('Ollama')) {
    return [
      {
        agent: 'Sistema',
        msg: '🤖 Ollama no responde. Verifica que esté corriendo: abre Terminal y escribe "ollama serve"',
        color: ERROR_COLOR,
      },
    ];
  }
  if (message.includes('Failed to fetch') || message.includes('NetworkError')) {
    return [{ agent: 'Sistema', msg: '📡 No se pudo conectar al servidor backend. ¿Está corriendo en el puerto 3001?', color: ERROR_COLOR }];
  }
  return [];
}

/** What a failed run appends to the log. */
export function failureEntries(message: string): LogEntry[] {
  const guidance = guidanceFor(message);
  return guidance.length ? guidance : [{ agent: 'Error', msg: `❌ ${message}`, color: ERROR_COLOR }];
}

class RunFailure extends Error {}

async function failureMessage(res: Response): Promise<string> {
  try {
    const body = (await res.json()) as { error?: unknown };
    return typeof body?.error === 'string' && body.error ? body.error : `HTTP ${res.status}`;
  } catch {
    return 'Error desconocido';
  }
}

/**
 * Reads the event stream into `append` until the first event marked done or the end of the
 * stream. A streamed model failure ("❌ ...") also gets the guidance for its cause, once a run.
 */
export async function readSwarmStream(body: ByteStream, append: (entries: LogEntry[]) => void): Promise<void> {
  let guided = false;
  for await (const event of readDataJson<SwarmEvent>(body, false)) {
    if (!event || typeof event !== 'object') continue;
    const entry = entryFromEvent(event);
    const guidance = !guided && entry.msg.startsWith('❌ ') ? guidanceFor(entry.msg) : [];
    if (guidance.length) guided = true;
    append([entry, ...guidance]);
    if (event.isDone === true) return;
  }
}

/** Runs the objective with the selected personas; never throws: failures become log entries. */
export async function runSwarm(
  task: string,
  personas: readonly Persona[],
  append: (entries: LogEntry[]) => void,
  signal?: AbortSignal,
): Promise<void> {
  try {
    const res = await companionFetch('/api/swarm/execute', { method: 'POST', body: { task, agents: personas.map(wireAgent) }, signal });
    if (!res.ok) throw new RunFailure(await failureMessage(res));
    if (!res.body) return;
    await readSwarmStream(res.body, append);
  } catch (err) {
    if (signal?.aborted) return;
    const message = err instanceof Error ? err.message : String(err);
    console.error('Error en el enjambre:', err);
    append(failureEntries(message));
  }
}
