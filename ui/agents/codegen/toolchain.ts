// The environment installer: which development tools the companion finds on this machine, and a
// request to install a missing one.
import { companionCall, answerErrorText, answerText } from '../../lib/companion';

export const TOOL_IDS = ['git', 'node', 'python', 'docker', 'ollama'] as const;
export type ToolId = (typeof TOOL_IDS)[number];

export interface ToolStatus {
  installed: boolean;
  version: string | null;
}

export type Toolchain = Record<ToolId, ToolStatus>;

export function emptyToolchain(): Toolchain {
  return Object.fromEntries(TOOL_IDS.map((id) => [id, { installed: false, version: null }])) as Toolchain;
}

function toolStatus(value: unknown): ToolStatus {
  const v = value && typeof value === 'object' ? (value as Record<string, unknown>) : {};
  return { installed: v.installed === true, version: typeof v.version === 'string' && v.version ? v.version : null };
}

/** The companion's answer as a toolchain, or null when it is not a successful status. */
export function toolchainFromAnswer(body: unknown): Toolchain | null {
  const b = body && typeof body === 'object' ? (body as Record<string, unknown>) : null;
  if (!b || b.success !== true || !b.toolchain || typeof b.toolchain !== 'object') return null;
  const given = b.toolchain as Record<string, unknown>;
  return Object.fromEntries(TOOL_IDS.map((id) => [id, toolStatus(given[id])])) as Toolchain;
}

export async function fetchToolchain(): Promise<Toolchain | null> {
  const reply = await companionCall('/api/toolchain/status', { method: 'GET' });
  return reply.ok ? toolchainFromAnswer(reply.body) : null;
}

export interface InstallOutcome {
  notice: string;
  /** A status load should follow (5 seconds later). */
  reload: boolean;
}

export async function requestInstall(id: ToolId): Promise<InstallOutcome> {
  try {
    const reply = await companionCall('/api/toolchain/install', { body: { toolId: id } });
    if (reply.ok) return { notice: answerText(reply.body, 'message') ?? `Instalación de ${id} solicitada.`, reload: true };
    return { notice: `Error: ${answerErrorText(reply.body) ?? 'No se pudo iniciar la instalación.'}`, reload: false };
  } catch (err) {
    return { notice: `Error de conexión: ${err instanceof Error ? err.message : String(err)}`, reload: false };
  }
}

export const startingNotice = (id: ToolId) => `Iniciando instalación de ${id.toUpperCase()}...`;
