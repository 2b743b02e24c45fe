// MCP tools for the agent: which are offered (catalogue entries with their built-in schemas, vault
// servers with the tools they list, prefixed by a short name of the server) and how a call runs:
// the user is asked first (or has allowed the tool for good), then the server answers as text.
import type { ToolDefinition } from '../providers/types';
import { CATALOGUE_PATHS, catalogueEntry, catalogueUrl, isMcpHostConfigured } from './catalogue';
import { McpConnections, NotConnectedError, type McpEndpoint } from './connections';
import { toolResultText } from './result_text';
import { mcpServerStore, type McpServer } from './server_store';

export interface McpApprovalRequest {
  server: string;
  tool: string;
  /** The call's arguments as indented JSON. */
  args: string;
  /** Remembers the tool of this server as allowed for the rest of the run. */
  allowAlways(): void;
}

export interface McpCallIo {
  approve(request: McpApprovalRequest): Promise<boolean>;
  /** Posts a "tool" chat message. */
  post(text: string): void;
  signal?: AbortSignal;
}

interface Route {
  server: McpServer;
  tool: string;
}

const MAX_TOOL_NAME = 64;

/** A short, safe name of a server for its tools' prefix: lower-case letters, digits and "_". */
export function serverSlug(name: string): string {
  const slug = name
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '')
    .slice(0, 16)
    .replace(/_+$/, '');
  return slug || 'mcp';
}

function safeToolName(name: string): string {
  return name.replace(/[^a-zA-Z0-9_-]/g, '_').slice(0, MAX_TOOL_NAME);
}

function endpointOf(server: McpServer): McpEndpoint | null {
  if (catalogueEntry(server.id)) {
    // Catalogue entries connect to the configured MCP host only; until one is named they are not connected.
    if (!isMcpHostConfigured()) return null;
    return { id: server.id, name: server.name, address: catalogueUrl(CATALOGUE_PATHS[server.id]) };
  }
  return { id: server.id, name: server.name, address: server.url };
}

export function notConnectedText(server: string, tool: string): string {
  return `Sin conexión: el servidor MCP "${server}" no está conectado, así que la herramienta ${tool} no se ejecutó.`;
}

export class McpToolRuntime {
  private routes = new Map<string, Route>();
  private readonly allowed = new Set<string>();

  constructor(
    readonly connections = new McpConnections(),
    private readonly servers: () => readonly McpServer[] = () => mcpServerStore.getServers(),
  ) {}

  /** The schemas for the model, in list order; a vault server that cannot list its tools is skipped. */
  async offeredTools(): Promise<ToolDefinition[]> {
    const tools: ToolDefinition[] = [];
    const routes = new Map<string, Route>();
    const slugs = new Set<string>();
    for (const server of this.servers()) {
      if (!server.isActive) continue;
      const entry = catalogueEntry(server.id);
      if (entry) {
        for (const t of entry.tools) {
          tools.push(t);
          routes.set(t.function.name, { server, tool: t.function.name });
        }
        continue;
      }
      let slug = serverSlug(server.name);
      for (let n = 2; slugs.has(slug); n++) slug = `${serverSlug(server.name)}_${n}`;
      slugs.add(slug);
      try {
        for (const t of await this.connections.listTools(endpointOf(server)!)) {
          const name = safeToolName(`${slug}__${t.name}`);
          if (routes.has(name)) continue;
          routes.set(name, { server, tool: t.name });
          tools.push({
            type: 'function',
            function: { name, description: t.description ?? t.title ?? t.name, parameters: t.inputSchema as Record<string, unknown> },
          });
        }
      } catch (err) {
        console.error('Error loading tools from MCP server:', server.name, (err as Error).message);
      }
    }
    this.routes = routes;
    return tools;
  }

  isMcpTool(name: string): boolean {
    return this.routes.has(name);
  }

  /** The result text, or null when the name is not an MCP tool of the last offer. */
  async call(name: string, args: Record<string, unknown>, io: McpCallIo): Promise<string | null> {
    const route = this.routes.get(name);
    if (!route) return null;
    const { server, tool } = route;
    io.post(`🔌 Herramienta MCP ${tool} de ${server.name}`);
    const endpoint = endpointOf(server);
    if (!endpoint) return notConnectedText(server.name, tool);
    const key = `${server.id}\u0000${tool}`;
    if (!this.allowed.has(key)) {
      const yes = await io.approve({
        server: server.name,
        tool,
        args: JSON.stringify(args, null, 2),
        allowAlways: () => this.allowed.add(key),
      });
      if (!yes || io.signal?.aborted) return `El usuario no aprobó la herramienta ${tool} de ${server.name}; no se ejecutó.`;
    }
    try {
      const result = await this.connections.callTool(endpoint, tool, args, io.signal);
      const restarted = this.connections.takeRestartReport(server.id);
      if (restarted) io.post(`⚠️ ${restarted}`);
      return toolResultText(result);
    } catch (err) {
      if (err instanceof NotConnectedError) return notConnectedText(server.name, tool);
      throw err;
    }
  }

  /** Follows the store: a server switched off or removed has its connection (and process) ended. */
  watch(): () => void {
    const sync = () => {
      const active = new Set(mcpServerStore.getServers().filter((s) => s.isActive).map((s) => s.id));
      void this.connections.keepOnly(active);
    };
    return mcpServerStore.subscribe(sync);
  }
}

/** The one runtime the chat's agent runs use. */
export const mcpToolRuntime = new McpToolRuntime();
mcpToolRuntime.watch();
