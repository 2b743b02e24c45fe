// The installed MCP servers: one shared list, read once at start, saved under kelt_mcp_servers after
// every change. A server's token never enters that list: it goes to the secure credential store
// under the server's id (in web mode it stays in memory for the run), and the list keeps `hasToken`.
import { useSyncExternalStore } from 'react';
import type { ToolDefinition } from '../providers/types';
import { commands, errorText, isDesktop } from '../../lib/bridge';
import { STORAGE_KEYS, readKey, writeKey } from '../../lib/storage_keys';
import { catalogueEntry } from './catalogue';

export interface McpServer {
  id: string;
  name: string;
  url: string;
  isActive: boolean;
  /** Set when a token for this server is held in the secure credential store. */
  hasToken?: boolean;
}

/** What the skills store and the vault hand to addServer; the token is taken out before storing. */
export type NewMcpServer = Omit<McpServer, 'hasToken'> & { token?: string };

type Listener = () => void;

function isRecord(value: unknown): value is McpServer {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return typeof v.id === 'string' && typeof v.name === 'string' && typeof v.url === 'string' && typeof v.isActive === 'boolean';
}

function clean(server: McpServer): McpServer {
  const record: McpServer = { id: server.id, name: server.name, url: server.url, isActive: server.isActive };
  if (server.hasToken) record.hasToken = true;
  return record;
}

export interface McpServerStore {
  loadServers(): McpServer[];
  saveServers(): void;
  addServer(server: NewMcpServer): Promise<void>;
  removeServer(id: string): Promise<void>;
  getServers(): readonly McpServer[];
  toggleServer(id: string, active: boolean): void;
  getAvailableTools(): ToolDefinition[];
  subscribe(listener: Listener): () => void;
}

export function createServerStore(): McpServerStore {
  let servers: readonly McpServer[] = [];
  const listeners = new Set<Listener>();
  // Web mode only: there is no secure store to hand tokens to, so they live for this run alone.
  const memoryTokens = new Map<string, string>();

  const publish = (next: McpServer[]) => {
    servers = next;
    store.saveServers();
    for (const listener of [...listeners]) listener();
  };

  const store: McpServerStore = {
    loadServers() {
      const text = readKey(STORAGE_KEYS.mcpServers);
      let loaded: McpServer[] = [];
      if (text !== null) {
        try {
          const parsed: unknown = JSON.parse(text);
          if (!Array.isArray(parsed)) throw new Error('not a list');
          const seen = new Set<string>();
          loaded = parsed.filter(isRecord).map(clean).filter((s) => !seen.has(s.id) && !!seen.add(s.id));
        } catch (err) {
          console.error('Error loading MCP servers', err);
          loaded = [];
        }
      }
      servers = loaded;
      for (const listener of [...listeners]) listener();
      return loaded;
    },

    saveServers() {
      try {
        writeKey(STORAGE_KEYS.mcpServers, JSON.stringify(servers.map(clean)));
      } catch (err) {
        console.error('Error saving MCP servers:', err);
      }
    },

    async addServer({ token, ...server }) {
      const hasToken = !!token;
      if (token) {
        if (isDesktop()) await commands.saveSecureCredential(server.id, token);
        else memoryTokens.set(server.id, token);
      }
      const record = clean({ ...server, hasToken });
      const at = servers.findIndex((s) => s.id === record.id);
      const hadToken = at >= 0 && servers[at].hasToken;
      const next = [...servers];
      if (at >= 0) next[at] = record;
      else next.push(record);
      publish(next);
      // A replaced record that no longer carries a token must not leave the old one behind.
      if (hadToken && !hasToken) await forgetToken(server.id);
    },

    async removeServer(id) {
      const gone = servers.find((s) => s.id === id);
      if (!gone) return;
      publish(servers.filter((s) => s.id !== id));
      if (gone.hasToken) await forgetToken(id);
    },

    getServers: () => servers,

    toggleServer(id, active) {
      if (!servers.some((s) => s.id === id && s.isActive !== active)) return;
      publish(servers.map((s) => (s.id === id ? { ...s, isActive: active } : s)));
    },

    getAvailableTools() {
      const tools: ToolDefinition[] = [];
      try {
        for (const server of servers) {
          if (!server.isActive) continue;
          const entry = catalogueEntry(server.id);
          if (entry) tools.push(...entry.tools);
        }
      } catch (err) {
        console.error('Error loading tools from skills catalog:', err);
      }
      return tools;
    },

    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };

  async function forgetToken(id: string): Promise<void> {
    memoryTokens.delete(id);
    if (!isDesktop()) return;
    try {
      await commands.deleteSecureCredential(id);
    } catch (err) {
      console.error('Error deleting MCP server token:', errorText(err));
    }
  }

  return store;
}

/** The one store every view and the agent read. */
export const mcpServerStore: McpServerStore = createServerStore();

const subscribe = (listener: Listener) => mcpServerStore.subscribe(listener);

export function useMcpServers(): readonly McpServer[] {
  return useSyncExternalStore(subscribe, mcpServerStore.getServers);
}
