// The addresses the vault accepts: a remote MCP endpoint (ws, wss, http, https) or a local server
// started as a command that speaks over its standard input and output ("stdio:" and the command).

export const STDIO_PREFIX = 'stdio:';

export type AddressCheck = { ok: true; address: string } | { ok: false; reason: 'empty' | 'scheme' | 'command' };

export function checkVaultAddress(raw: string): AddressCheck {
  const address = raw.trim();
  if (!address) return { ok: false, reason: 'empty' };
  if (address.toLowerCase().startsWith(STDIO_PREFIX)) {
    const command = address.slice(STDIO_PREFIX.length).trim();
    return command ? { ok: true, address: `${STDIO_PREFIX}${command}` } : { ok: false, reason: 'command' };
  }
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return { ok: false, reason: 'scheme' };
  }
  if (!['ws:', 'wss:', 'http:', 'https:'].includes(url.protocol) || !url.host) return { ok: false, reason: 'scheme' };
  return { ok: true, address };
}

/** A new server's id: the current time in milliseconds, moved on past any id already taken. */
export function newServerId(now: number, taken: ReadonlySet<string>): string {
  let id = now;
  while (taken.has(String(id))) id += 1;
  return String(id);
}
