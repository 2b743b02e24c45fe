// Limits of MCP tool calls. Both are settings: a deployment (or a test) may set them before the
// page loads, and the interface may change them at run time.

declare global {
  var __KELT_MCP_CALL_TIMEOUT_MS__: number | undefined;
}

export const DEFAULT_MCP_CALL_TIMEOUT_MS = 60_000;
/** Starting a server and listing its tools may take longer than a call (a package manager's first run). */
export const MIN_MCP_START_TIMEOUT_MS = 30_000;
/** The longest result text handed to the model; the rest is cut with a note. */
export const MAX_MCP_RESULT_CHARS = 100_000;

function startupTimeout(): number | null {
  const given = globalThis.__KELT_MCP_CALL_TIMEOUT_MS__;
  return typeof given === 'number' && Number.isFinite(given) && given >= 1000 ? given : null;
}

let timeoutMs = startupTimeout() ?? DEFAULT_MCP_CALL_TIMEOUT_MS;

export function mcpCallTimeoutMs(): number {
  return timeoutMs;
}

export function mcpStartTimeoutMs(): number {
  return Math.max(timeoutMs, MIN_MCP_START_TIMEOUT_MS);
}

export function setMcpCallTimeoutMs(ms: number): void {
  if (Number.isFinite(ms) && ms >= 1000) timeoutMs = ms;
}
