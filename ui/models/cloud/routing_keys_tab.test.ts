import { afterEach, describe, expect, it, vi } from 'vitest';
import { clearPageMemory, loadRoutingKeys, NOT_FOUND, saveRoutingKey, type RoutingKeyDeps } from './routing_keys_tab';

/** A secure store that behaves as the host's: reading a missing item gives "", deleting one fails. */
function fakeStore(initial: Record<string, string> = {}, failing: Partial<Record<'get' | 'save' | 'remove', string>> = {}) {
  const items = new Map(Object.entries(initial));
  const legacy = new Map<string, string>();
  const deps: RoutingKeyDeps = {
    webMode: false,
    legacy: { getItem: (k) => legacy.get(k) ?? null, removeItem: (k) => void legacy.delete(k) },
    store: {
      get: async (account) => {
        if (failing.get) throw failing.get;
        return items.get(account) ?? '';
      },
      save: async (account, secret) => {
        if (failing.save) throw failing.save;
        if (!secret) throw 'Credencial vacía';
        items.set(account, secret);
      },
      remove: async (account) => {
        if (failing.remove) throw failing.remove;
        if (!items.delete(account)) throw NOT_FOUND;
      },
    },
  };
  return { deps, items, legacy };
}

afterEach(() => clearPageMemory());

describe('routing-key tab', () => {
  it('reads the five keys from the secure store under kelt_<provider>_key', async () => {
    const { deps } = fakeStore({ kelt_groq_key: 'gsk_1', kelt_openai_key: 'sk-2' });
    expect(await loadRoutingKeys(deps)).toEqual({ groq: 'gsk_1', anthropic: '', gemini: '', openrouter: '', openai: 'sk-2' });
  });

  it('moves a key an earlier version left in local storage, once', async () => {
    const { deps, items, legacy } = fakeStore({ kelt_anthropic_key: 'sk-ant-store' });
    legacy.set('kelt_groq_key', 'gsk_legacy');
    legacy.set('kelt_anthropic_key', 'sk-ant-stale');
    const keys = await loadRoutingKeys(deps);
    expect(keys.groq).toBe('gsk_legacy');
    expect(items.get('kelt_groq_key')).toBe('gsk_legacy');
    expect(legacy.has('kelt_groq_key')).toBe(false);
    // The store's own key wins and the stale copy is left alone.
    expect(keys.anthropic).toBe('sk-ant-store');
    expect(legacy.get('kelt_anthropic_key')).toBe('sk-ant-stale');
  });

  it('keeps the local copy when the store refuses it, and logs without the key', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { deps, legacy } = fakeStore({}, { save: 'Keyring bloqueado' });
    legacy.set('kelt_gemini_key', 'AIza-legacy');
    expect((await loadRoutingKeys(deps)).gemini).toBe('');
    expect(legacy.get('kelt_gemini_key')).toBe('AIza-legacy');
    expect(JSON.stringify(log.mock.calls)).not.toContain('AIza-legacy');
  });

  it('a failing read leaves the fields empty', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { deps } = fakeStore({ kelt_groq_key: 'gsk_1' }, { get: 'sin D-Bus' });
    expect(Object.values(await loadRoutingKeys(deps))).toEqual(['', '', '', '', '']);
  });

  it('saves a value, removes the key on an empty save, and a missing key is no error', async () => {
    const { deps, items } = fakeStore();
    await saveRoutingKey('openrouter', 'sk-or-v1-a', deps);
    expect(items.get('kelt_openrouter_key')).toBe('sk-or-v1-a');
    await saveRoutingKey('openrouter', '', deps);
    expect(items.has('kelt_openrouter_key')).toBe(false);
    await expect(saveRoutingKey('openrouter', '', deps)).resolves.toBeUndefined();
  });

  it('reports other store failures with their text', async () => {
    const { deps } = fakeStore({}, { remove: 'acceso denegado' });
    await expect(saveRoutingKey('groq', '', deps)).rejects.toThrow('acceso denegado');
  });

  it('web mode keeps the keys in page memory and writes nothing to local storage', async () => {
    const { deps, items, legacy } = fakeStore();
    const web = { ...deps, webMode: true };
    legacy.set('kelt_openai_key', 'sk-legacy');
    await saveRoutingKey('groq', 'gsk_mem', web);
    expect(await loadRoutingKeys(web)).toMatchObject({ groq: 'gsk_mem', openai: '' });
    await saveRoutingKey('groq', '', web);
    expect((await loadRoutingKeys(web)).groq).toBe('');
    expect(items.size).toBe(0);
    expect([...legacy.keys()]).toEqual(['kelt_openai_key']);
  });
});
