// What a server's address field names: a streamable-HTTP endpoint (http:// or https://), a command
// started by the host ("stdio:" then the command line, split like a shell would but never run by
// one), or an endpoint this build cannot reach (WebSocket, anything else).

export type ServerAddress =
  | { kind: 'http'; url: string }
  | { kind: 'stdio'; command: string[] }
  | { kind: 'unsupported'; text: string };

export const STDIO_PREFIX = 'stdio:';

/**
 * Splits a command line into arguments: blanks separate them, single quotes keep everything
 * literally, double quotes keep blanks and honour backslash before " and \, a backslash outside
 * quotes keeps the next character. Throws on an unclosed quote.
 */
export function splitCommandLine(line: string): string[] {
  const args: string[] = [];
  let current = '';
  let inArg = false;
  let quote: '"' | "'" | null = null;
  for (let i = 0; i < line.length; i++) {
    const c = line[i];
    if (quote === "'") {
      if (c === "'") quote = null;
      else current += c;
    } else if (quote === '"') {
      if (c === '"') quote = null;
      else if (c === '\\' && (line[i + 1] === '"' || line[i + 1] === '\\')) current += line[++i];
      else current += c;
    } else if (c === "'" || c === '"') {
      quote = c;
      inArg = true;
    } else if (c === '\\' && i + 1 < line.length) {
      current += line[++i];
      inArg = true;
    } else if (/\s/.test(c)) {
      if (inArg) args.push(current);
      current = '';
      inArg = false;
    } else {
      current += c;
      inArg = true;
    }
  }
  if (quote) throw new Error(`Comilla sin cerrar en el comando: ${line}`);
  if (inArg) args.push(current);
  return args;
}

export function parseServerAddress(text: string): ServerAddress {
  const trimmed = text.trim();
  if (trimmed.toLowerCase().startsWith(STDIO_PREFIX)) {
    const command = splitCommandLine(trimmed.slice(STDIO_PREFIX.length));
    if (!command.length) throw new Error('Comando MCP vacío');
    return { kind: 'stdio', command };
  }
  if (/^https?:\/\//i.test(trimmed)) return { kind: 'http', url: trimmed };
  return { kind: 'unsupported', text: trimmed };
}
