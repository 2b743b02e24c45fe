// Transports of the MCP client that go through the native host: the page never opens the
// connection itself, so no CORS rule applies and a server's token never reaches the page.
import type { Transport } from '@modelcontextprotocol/sdk/shared/transport.js';
import type { JSONRPCMessage } from '@modelcontextprotocol/sdk/types.js';
import { errorText, postMcpMessage, startMcpStdio, type McpStdioProcess } from '../../lib/bridge';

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
