import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { KeltHost } from '../../lib/bridge';
import { createServerStore } from './server_store';

const KEY = 'kelt_mcp_servers';
const names = (store: ReturnType<typeof createServerStore>) => store.getAvailableTools().map((t) => t.function.name);
const stored = () => JSON.parse(localStorage.getItem(KEY)!);

function desktopHost() {
  const keyring = new Map<string, string>();
  const calls: [string, object][] = [];
  const host: KeltHost = {
    mode: 'desktop',
    onEvent: () => () => {},
    invoke: async (cmd, args = {}) => {
      calls.push([cmd, args]);
      const a = args as { account: string; credential: string };
      if (cmd === 'save_secure_credential') keyring.set(a.account, a.credential);
      else if (cmd === 'delete_secure_credential') {
        if (!keyring.delete(a.account)) throw 'No matching entry found in secure storage';
      } else throw `unexpected ${cmd}`;
      return null;
    },
  };
  window.__KELT_HOST__ = host;
  return { keyring, calls };
}

beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
afterEach(() => {
  delete window.__KELT_HOST__;
  vi.restoreAllMocks();
});

describe('MCP server store', () => {
  it('offers the tools of active catalogue servers in list order, then catalogue order', async () => {
    const store = createServerStore();
    await store.addServer({ id: 'mcp-mobile-builder', name: 'Mobile', url: 'wss://h/mobile-builder', isActive: true });
    await store.addServer({ id: 'mcp-figma-compiler', name: 'Figma', url: 'wss://h/figma-compiler', isActive: true });
    await store.addServer({ id: '1700000000000', name: 'Mío', url: 'http://127.0.0.1:9/mcp', isActive: true });
    expect(names(store)).toEqual(['mobile_setup_expo', 'mobile_build_apk', 'figma_compile_component']);

    store.toggleServer('mcp-mobile-builder', false);
    expect(store.getServers().map((s) => [s.id, s.isActive])).toEqual([
      ['mcp-mobile-builder', false],
      ['mcp-figma-compiler', true],
      ['1700000000000', true],
    ]);
    expect(names(store)).toEqual(['figma_compile_component']);
    expect(stored()[0]).toEqual({ id: 'mcp-mobile-builder', name: 'Mobile', url: 'wss://h/mobile-builder', isActive: false });

    const again = createServerStore();
    expect(again.loadServers().map((s) => s.id)).toEqual(['mcp-mobile-builder', 'mcp-figma-compiler', '1700000000000']);
    expect(names(again)).toEqual(['figma_compile_component']);
  });

  it('replaces a record with the same id in place', async () => {
    const store = createServerStore();
    await store.addServer({ id: 'a', name: 'A', url: 'u1', isActive: true });
    await store.addServer({ id: 'b', name: 'B', url: 'u2', isActive: true });
    await store.addServer({ id: 'a', name: 'A2', url: 'u3', isActive: false });
    expect(store.getServers()).toEqual([
      { id: 'a', name: 'A2', url: 'u3', isActive: false },
      { id: 'b', name: 'B', url: 'u2', isActive: true },
    ]);
  });

  it.each([['{not json'], ['{"id":"x"}'], ['null']])('damaged text %s gives an empty list that the next change overwrites', async (text) => {
    localStorage.setItem(KEY, text);
    const store = createServerStore();
    expect(store.loadServers()).toEqual([]);
    expect(console.error).toHaveBeenCalledWith('Error loading MCP servers', expect.anything());
    await store.addServer({ id: 'mcp-ai-visionary', name: 'V', url: 'wss://h/ai-visionary', isActive: true });
    expect(stored()).toEqual([{ id: 'mcp-ai-visionary', name: 'V', url: 'wss://h/ai-visionary', isActive: true }]);
  });

  it('drops malformed records and any token that older text carried', () => {
    localStorage.setItem(KEY, JSON.stringify([{ id: 'a', name: 'A', url: 'u', isActive: true, token: 'secret' }, { id: 'b' }, 7]));
    expect(createServerStore().loadServers()).toEqual([{ id: 'a', name: 'A', url: 'u', isActive: true }]);
  });

  it('hands a token to the secure store and keeps only hasToken in local storage; removal deletes it', async () => {
    const { keyring, calls } = desktopHost();
    const store = createServerStore();
    await store.addServer({ id: '42', name: 'Vault', url: 'https://mcp.example/mcp', token: 'tok-XYZ', isActive: true });
    expect(keyring.get('42')).toBe('tok-XYZ');
    expect(stored()).toEqual([{ id: '42', name: 'Vault', url: 'https://mcp.example/mcp', isActive: true, hasToken: true }]);
    expect(JSON.stringify({ ...localStorage })).not.toContain('tok-XYZ');

    await store.removeServer('42');
    expect(keyring.has('42')).toBe(false);
    expect(stored()).toEqual([]);
    expect(calls.map(([c]) => c)).toEqual(['save_secure_credential', 'delete_secure_credential']);
  });

  it('adds nothing when the secure store refuses the token', async () => {
    window.__KELT_HOST__ = { mode: 'desktop', onEvent: () => () => {}, invoke: () => Promise.reject('keyring locked') };
    const store = createServerStore();
    await expect(store.addServer({ id: '9', name: 'N', url: 'u', token: 't', isActive: true })).rejects.toBe('keyring locked');
    expect(store.getServers()).toEqual([]);
  });

  it('tells subscribers about every change', async () => {
    const store = createServerStore();
    const seen: number[] = [];
    store.subscribe(() => seen.push(store.getServers().length));
    await store.addServer({ id: 'a', name: 'A', url: 'u', isActive: true });
    store.toggleServer('a', false);
    await store.removeServer('a');
    expect(seen).toEqual([1, 1, 0]);
  });
});
