// Transports of the MCP client that go through the native host: the page never opens the
// connection itself, so no CORS rule applies and a server's token never reaches the page.
import type { Transport } from '@modelcontextprotocol/sdk/shared/transport.js';
import type { JSONRPCMessage } from '@modelcontextprotocol/sdk/types.js';
import { errorText, openMcpEventStream, postMcpMessage, startMcpStdio, type McpStdioProcess } from '../../lib/bridge';

/** Lines a stdio server wrote to its error output, kept to report a crash. */
const STDERR_LINES_KEPT = 20;

export interface StdioExit {
  code: number | null;
  signal: number | null;
  stderr: string[];
}

/** A server the host started from a command line; one JSON-RPC message per line both ways. */
export class StdioRelayTransport implements Transport {
  onclose?: () => void;
  onerror?: (error: Error) => void;
  onmessage?: (message: JSONRPCMessage) => void;
  /** Set once the process has ended: how, and its last error lines. */
  exit: StdioExit | null = null;
  private process: McpStdioProcess | null = null;
  private readonly stderr: string[] = [];

  constructor(private readonly command: string[]) {}

  async start(): Promise<void> {
    this.process = await startMcpStdio(this.command, (event) => {
      switch (event.event) {
        case 'Stdout': {
          if (!event.payload.trim()) return;
          let message: JSONRPCMessage;
          try {
            message = JSON.parse(event.payload) as JSONRPCMessage;
          } catch {
            // Servers that print a banner or a log line to their output are common; skip it.
            this.keepStderr(event.payload);
            return;
          }
          this.onmessage?.(message);
          return;
        }
        case 'Stderr':
          this.keepStderr(event.payload);
          return;
        case 'Error':
          this.onerror?.(new Error(event.payload));
          return;
        case 'Terminated':
          this.exit = { ...event.payload, stderr: [...this.stderr] };
          this.process = null;
          this.onclose?.();
      }
    });
  }

  async send(message: JSONRPCMessage): Promise<void> {
    if (!this.process) throw new Error('El servidor MCP no está en ejecución');
    await this.process.send(JSON.stringify(message));
  }

  async close(): Promise<void> {
    const running = this.process;
    if (!running) return;
    await running.stop().catch((err) => console.error('Error deteniendo el servidor MCP:', errorText(err)));
  }

  private keepStderr(line: string) {
    this.stderr.push(line);
    if (this.stderr.length > STDERR_LINES_KEPT) this.stderr.shift();
  }
}

/** A streamable-HTTP server: the host posts each message and hands back the reply's messages. */
export class HttpRelayTransport implements Transport {
  onclose?: () => void;
  onerror?: (error: Error) => void;
  onmessage?: (message: JSONRPCMessage) => void;
  sessionId?: string;
  private closed = false;

  constructor(
    private readonly serverId: string,
    private readonly url: string,
    private readonly timeoutMs: () => number,
  ) {}

  async start(): Promise<void> {}

  async send(message: JSONRPCMessage): Promise<void> {
    if (this.closed) throw new Error('La conexión MCP está cerrada');
    const reply = await postMcpMessage(this.serverId, this.url, JSON.stringify(message), this.sessionId ?? '', this.timeoutMs()).catch(
      (err) => {
        throw new Error(errorText(err));
      },
    );
    if (reply.session_id) this.sessionId = reply.session_id;
    for (const m of reply.messages) this.onmessage?.(m as JSONRPCMessage);
  }

  async close(): Promise<void> {
    if (this.closed) return;
    this.closed = true;
    this.onclose?.();
  }
}

/** How long the older transport may take to name its message address. */
const ENDPOINT_WAIT_MS = 10_000;

/**
 * The older HTTP transport: the host keeps the server's event stream open and relays its events;
 * messages go by POST to the address the stream named, which must be on the same origin (the
 * server's token goes with them).
 */
export class LegacySseRelayTransport implements Transport {
  onclose?: () => void;
  onerror?: (error: Error) => void;
  onmessage?: (message: JSONRPCMessage) => void;
  private endpoint: string | null = null;
  private stream: { close(): Promise<void> } | null = null;
  private closed = false;

  constructor(
    private readonly serverId: string,
    private readonly url: string,
    private readonly timeoutMs: () => number,
  ) {}

  start(): Promise<void> {
    return new Promise<void>((resolve, reject) => {
      let settled = false;
      const settle = (error?: Error) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        if (error) reject(error);
        else resolve();
      };
      const timer = setTimeout(() => settle(new Error('El servidor MCP no indicó su dirección de mensajes')), ENDPOINT_WAIT_MS);
      openMcpEventStream(this.serverId, this.url, (event) => {
        if (event.event === 'Error') {
          const error = new Error(event.payload);
          settle(error);
          this.onerror?.(error);
        } else if (event.event === 'Terminated') {
          settle(new Error('El servidor MCP cerró su flujo de eventos'));
          this.finish();
        } else if (event.payload.name === 'endpoint') {
          const target = new URL(event.payload.data.trim(), this.url);
          if (target.origin !== new URL(this.url).origin) {
            settle(new Error(`El servidor MCP pidió enviar los mensajes a otro origen: ${target.origin}`));
            void this.close();
            return;
          }
          this.endpoint = target.href;
          settle();
        } else if (event.payload.name === 'message') {
          try {
            this.onmessage?.(JSON.parse(event.payload.data) as JSONRPCMessage);
          } catch {
            this.onerror?.(new Error('Mensaje del servidor MCP no válido'));
          }
        }
      }).then(
        (stream) => {
          this.stream = stream;
          if (this.closed) void stream.close();
        },
        (err) => settle(new Error(errorText(err))),
      );
    });
  }

  async send(message: JSONRPCMessage): Promise<void> {
    if (!this.endpoint || this.closed) throw new Error('La conexión MCP está cerrada');
    const reply = await postMcpMessage(this.serverId, this.endpoint, JSON.stringify(message), '', this.timeoutMs()).catch((err) => {
      throw new Error(errorText(err));
    });
    for (const m of reply.messages) this.onmessage?.(m as JSONRPCMessage);
  }

  async close(): Promise<void> {
    if (this.closed) return;
    this.closed = true;
    await this.stream?.close().catch(() => {});
    this.finish();
  }

  private finish() {
    const handler = this.onclose;
    this.onclose = undefined;
    this.closed = true;
    handler?.();
  }
}
