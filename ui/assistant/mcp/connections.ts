// Open MCP client connections, one per server, made on first use and kept while the server is
// active. A stdio server that ends on its own is reported by the call that finds it gone and is
// started again by the next call.
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import type { Transport } from '@modelcontextprotocol/sdk/shared/transport.js';
import { ErrorCode, McpError, type Tool } from '@modelcontextprotocol/sdk/types.js';
import { parseServerAddress } from './address';
import { HttpRelayTransport, LegacySseRelayTransport, StdioRelayTransport } from './relay_transports';
import type { ToolCallResult } from './result_text';
import { mcpCallTimeoutMs, mcpStartTimeoutMs } from './settings';

export class NotConnectedError extends Error {}

interface Connection {
  address: string;
  client: Client;
  transport: Transport;
  tools: Tool[] | null;
  closed: boolean;
}

export interface McpEndpoint {
  id: string;
  name: string;
  /** The address the connection is made to (the record's, or a catalogue endpoint). */
  address: string;
}

export function crashText(name: string, transport: StdioRelayTransport, restarted = false): string {
  const exit = transport.exit;
  if (!exit) return '';
  const how = exit.signal !== null ? `señal ${exit.signal}` : `código ${exit.code ?? '?'}`;
  const lines = exit.stderr.length ? ` Últimas líneas de error:\n${exit.stderr.join('\n')}` : '';
  const what = restarted ? `se había detenido (${how}) y se inició de nuevo.` : `se detuvo (${how}); se iniciará de nuevo en la próxima llamada.`;
  return `El servidor MCP ${name} ${what}${lines}`;
}

export type TransportFactory = (endpoint: McpEndpoint) => Transport;

/** The host's relays: a stdio command or a streamable-HTTP address; anything else is not connected. */
export function relayTransport(endpoint: McpEndpoint): Transport {
  const address = parseServerAddress(endpoint.address);
  if (address.kind === 'unsupported')
    throw new NotConnectedError(`${endpoint.name}: no hay conexión con ${address.text || 'un servidor MCP'}`);
  return address.kind === 'stdio'
    ? new StdioRelayTransport(address.command)
    : new HttpRelayTransport(endpoint.id, address.url, mcpCallTimeoutMs);
}

/** The older HTTP form (an event stream plus POSTs) for an http(s) address; null otherwise. */
export function olderHttpTransport(endpoint: McpEndpoint): Transport | null {
  const address = parseServerAddress(endpoint.address);
  return address.kind === 'http' ? new LegacySseRelayTransport(endpoint.id, address.url, mcpCallTimeoutMs) : null;
}

export class McpConnections {
  private readonly open = new Map<string, Promise<Connection>>();
  /** Servers found stopped on their own and started again, with the report of how they ended. */
  private readonly restarts = new Map<string, string>();

  constructor(
    private readonly makeTransport: TransportFactory = relayTransport,
    private readonly makeFallback: (endpoint: McpEndpoint) => Transport | null = olderHttpTransport,
  ) {}

  private async attempt(endpoint: McpEndpoint, transport: Transport): Promise<Connection> {
    const client = new Client({ name: 'kelt-duze', version: '1.0.0' });
    const connection: Connection = { address: endpoint.address, client, transport, tools: null, closed: false };
    client.onclose = () => {
      connection.closed = true;
    };
    client.onerror = (error) => console.error('Error en el servidor MCP:', endpoint.name, error.message);
    try {
      await client.connect(transport, { timeout: mcpStartTimeoutMs() });
    } catch (err) {
      await client.close().catch(() => {});
      throw err;
    }
    return connection;
  }

  private async connect(endpoint: McpEndpoint): Promise<Connection> {
    const transport = this.makeTransport(endpoint);
    try {
      return await this.attempt(endpoint, transport);
    } catch (err) {
      const crash = transport instanceof StdioRelayTransport ? crashText(endpoint.name, transport) : '';
      if (crash) throw new Error(crash);
      let message = (err as Error).message;
      // A server of the older HTTP form refuses the POST; its event stream is tried next.
      const fallback = /HTTP (400|404|405)\b/.test(message) ? this.makeFallback(endpoint) : null;
      if (fallback) {
        try {
          return await this.attempt(endpoint, fallback);
        } catch (older) {
          message = `${message}; ${(older as Error).message}`;
        }
      }
      throw new Error(`No se pudo iniciar la conexión con ${endpoint.name}: ${message}`);
    }
  }

  private async connection(endpoint: McpEndpoint): Promise<Connection> {
    const existing = this.open.get(endpoint.id);
    if (existing) {
      const c = await existing.catch(() => null);
      if (c && !c.closed && c.address === endpoint.address) return c;
      if (c?.closed && c.transport instanceof StdioRelayTransport && c.transport.exit)
        this.restarts.set(endpoint.id, crashText(endpoint.name, c.transport, true));
      if (c) await c.client.close().catch(() => {});
      this.open.delete(endpoint.id);
    }
    const pending = this.connect(endpoint);
    this.open.set(endpoint.id, pending);
    pending.catch(() => this.open.get(endpoint.id) === pending && this.open.delete(endpoint.id));
    return pending;
  }

  async listTools(endpoint: McpEndpoint): Promise<Tool[]> {
    const c = await this.connection(endpoint);
    if (!c.tools) {
      const tools: Tool[] = [];
      let cursor: string | undefined;
      // Pages are followed up to a bound, so a server that keeps handing out cursors cannot loop us.
      for (let page = 0; page < 20; page++) {
        const reply = await c.client.listTools(cursor ? { cursor } : undefined, { timeout: mcpStartTimeoutMs() });
        tools.push(...reply.tools);
        cursor = reply.nextCursor;
        if (!cursor) break;
      }
      c.tools = tools;
    }
    return c.tools;
  }

  async callTool(endpoint: McpEndpoint, name: string, args: Record<string, unknown>, signal?: AbortSignal): Promise<ToolCallResult> {
    const c = await this.connection(endpoint);
    try {
      return (await c.client.callTool({ name, arguments: args }, undefined, { timeout: mcpCallTimeoutMs(), signal })) as ToolCallResult;
    } catch (err) {
      const crash = c.closed && c.transport instanceof StdioRelayTransport ? crashText(endpoint.name, c.transport) : '';
      if (crash) throw new Error(crash);
      if (err instanceof McpError && err.code === ErrorCode.RequestTimeout)
        throw new Error(`La herramienta ${name} de ${endpoint.name} no respondió en ${Math.round(mcpCallTimeoutMs() / 1000)} s; se canceló.`);
      throw err;
    }
  }

  /** The report of a server that had stopped since its last use and was started again, once. */
  takeRestartReport(id: string): string {
    const report = this.restarts.get(id) ?? '';
    this.restarts.delete(id);
    return report;
  }

  /** Ends the connection (a stdio server's process with it). */
  async stop(id: string): Promise<void> {
    const existing = this.open.get(id);
    this.open.delete(id);
    const c = await existing?.catch(() => null);
    if (c) await c.client.close().catch(() => {});
  }

  /** Closes every connection whose server is no longer active (or no longer listed). */
  async keepOnly(activeIds: ReadonlySet<string>): Promise<void> {
    await Promise.all([...this.open.keys()].filter((id) => !activeIds.has(id)).map((id) => this.stop(id)));
  }

  isOpen(id: string): boolean {
    return this.open.has(id);
  }
}
