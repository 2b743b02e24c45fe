import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ProviderRecord } from '../../assistant/providers/types';
import { clearTypedBaseUrls, cloudProviders, setTypedBaseUrl, type ModelEntry, type ProviderEntry } from './catalogue';
import { modelEntryFor } from './catalogue_rules';
import { createSetupController, JUST_PRINCIPAL_MS, type SetupDeps } from './setup_controller';
import { CLOUD_TEXTS } from './texts';

const catalogue = cloudProviders();
const entry = (id: string) => catalogue.find((e) => e.id === id)!;

interface Harness {
  deps: SetupDeps;
  record: ProviderRecord;
  enabled: ProviderRecord[];
  calls: { listed: [string, string][]; checked: [string, string][]; principal: unknown[][]; toggled: ProviderRecord[]; alerts: string[] };
  release(): void;
}

function harness(record: Partial<ProviderRecord> = {}, opts: { storedKey?: string | Error; listing?: (e: ProviderEntry) => ModelEntry[]; keyOk?: boolean; holdListing?: boolean } = {}): Harness {
  const calls: Harness['calls'] = { listed: [], checked: [], principal: [], toggled: [], alerts: [] };
  let release = () => {};
  const h: Harness = {
    record: { provider: 'ollama', name: 'Ollama (Local)', baseUrl: '', model: 'llama3', apiKey: '', ...record },
    enabled: [],
    calls,
    release: () => release(),
    deps: {
      catalogue,
      activeRecord: () => h.record,
      enabledAiConfigs: () => h.enabled,
      readStoredKey: async () => {
        if (opts.storedKey instanceof Error) throw opts.storedKey;
        return opts.storedKey ?? '';
      },
      listModels: async (e, key) => {
        calls.listed.push([e.id, key]);
        if (opts.holdListing) await new Promise<void>((r) => (release = r));
        return opts.listing ? opts.listing(e) : [modelEntryFor(e, `${e.id}-listed`)];
      },
      checkKey: async (e, key) => {
        calls.checked.push([e.id, key]);
        return opts.keyOk ?? true;
      },
      setupProvider: async (...args) => {
        calls.principal.push(args);
      },
      toggleEnabledAiConfig: (r) => {
        calls.toggled.push(r);
        h.enabled = [...h.enabled, r];
      },
      resolveKey: (key) => (key === '__keychain__' ? 'sk-from-keychain' : key),
      alert: (message) => calls.alerts.push(message),
    },
  };
  return h;
}

afterEach(() => {
  clearTypedBaseUrls();
  vi.useRealTimers();
});

describe('stored key on display', () => {
  it('loads the keychain key into the active provider\'s card and detects its models', async () => {
    const h = harness({ provider: 'groq', name: 'Groq', model: 'gemma2-9b-it', apiKey: '__keychain__' }, { storedKey: 'gsk_stored' });
    const c = createSetupController(h.deps);
    await c.loadStoredKey();
    expect(c.keyField(entry('groq'))).toBe('gsk_stored');
    expect(h.calls.listed).toEqual([['groq', 'gsk_stored']]);
    expect(c.models(entry('groq')).map((m) => m.id)).toEqual(['groq-listed']);
  });

  it.each([
    ['an empty key', ''],
    ['a failing command', new Error('Secret Service no disponible')],
  ])('with %s nothing is filled and the failure is logged without a key', async (_, storedKey) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const h = harness({ provider: 'gemini', name: 'Gemini', model: 'gemini-2.5-pro' }, { storedKey });
    const c = createSetupController(h.deps);
    await c.loadStoredKey();
    expect(c.entryState(entry('gemini')).key).toBeUndefined();
    expect(h.calls.listed).toEqual([]);
    if (storedKey instanceof Error) expect(log).toHaveBeenCalledWith('Error al cargar la llave desde el keychain:', 'Secret Service no disponible');
  });

  it('reads nothing for a provider without an entry (a local one)', async () => {
    const h = harness({}, { storedKey: 'x' });
    const read = vi.spyOn(h.deps, 'readStoredKey');
    await createSetupController(h.deps).loadStoredKey();
    expect(read).not.toHaveBeenCalled();
  });
});

describe('key field and card opening', () => {
  it('shows the active record\'s key for the active entry only, and a typed empty text wins', () => {
    const h = harness({ provider: 'openai', name: 'DeepSeek', model: 'deepseek-chat', apiKey: 'sk-ds' });
    const c = createSetupController(h.deps);
    expect(c.keyField(entry('deepseek'))).toBe('sk-ds');
    expect(c.keyField(entry('openai'))).toBe('');
    c.typeKey(entry('deepseek'), '');
    expect(c.keyField(entry('deepseek'))).toBe('');
  });

  it('opening detects with the record key of the same provider, never with the keychain marker, and only once', async () => {
    const h = harness({ provider: 'mistral', name: 'Mistral', model: 'codestral-latest', apiKey: 'mst-1' });
    const c = createSetupController(h.deps);
    c.toggleCard(entry('mistral'));
    expect(c.store.get().expanded).toBe('Mistral AI');
    await vi.waitFor(() => expect(c.entryState(entry('mistral')).detecting).toBe(false));
    c.toggleCard(entry('mistral'));
    expect(c.store.get().expanded).toBeNull();
    c.toggleCard(entry('mistral'));
    c.toggleCard(entry('openai')); // another card closes this one
    expect(c.store.get().expanded).toBe('OpenAI GPT');
    expect(h.calls.listed).toEqual([['mistral', 'mst-1']]);

    h.record = { ...h.record, provider: 'gemini', apiKey: '__keychain__' };
    c.toggleCard(entry('gemini'));
    expect(h.calls.listed).toHaveLength(1);
  });

  it('a running detection blocks the one on opening, not the one after a test', async () => {
    const h = harness({}, { holdListing: true });
    const c = createSetupController(h.deps);
    c.typeKey(entry('groq'), 'gsk_1');
    c.toggleCard(entry('groq'));
    expect(c.entryState(entry('groq')).detecting).toBe(true);
    c.toggleCard(entry('groq'));
    c.toggleCard(entry('groq'));
    expect(h.calls.listed).toHaveLength(1);
    const tested = c.test(entry('groq'));
    await vi.waitFor(() => expect(h.calls.listed).toHaveLength(2));
    h.release();
    h.release();
    await tested;
  });

  it('an empty listing leaves the built-in models', async () => {
    const h = harness({}, { listing: () => [] });
    const c = createSetupController(h.deps);
    await c.detect(entry('openai'), 'sk-1');
    expect(c.models(entry('openai'))).toBe(entry('openai').models);
  });
});

describe('testing a key', () => {
  it.each([
    [true, 'ok', 1],
    [false, 'fail', 0],
  ] as const)('an answer of %s shows %s and detects %i times', async (keyOk, status, detections) => {
    const h = harness({}, { keyOk });
    const c = createSetupController(h.deps);
    c.typeKey(entry('openai'), 'sk-1');
    const run = c.test(entry('openai'));
    expect(c.entryState(entry('openai')).test).toBe('testing');
    await run;
    expect(c.entryState(entry('openai')).test).toBe(status);
    expect(h.calls.listed).toHaveLength(detections);
  });

  it('a network failure is a failed test, and an empty key sends nothing', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const h = harness();
    h.deps.checkKey = async () => {
      throw new TypeError('Failed to fetch');
    };
    const c = createSetupController(h.deps);
    await c.test(entry('openai'));
    expect(c.entryState(entry('openai')).test).toBeUndefined();
    c.typeKey(entry('openai'), 'sk-1');
    await c.test(entry('openai'));
    expect(c.entryState(entry('openai')).test).toBe('fail');
  });

  it('the keychain marker of an active entry is tested as the stored key, never sent itself', async () => {
    const h = harness({ provider: 'openai', name: 'DeepSeek', model: 'deepseek-chat', apiKey: '__keychain__' });
    const c = createSetupController(h.deps);
    await c.test(entry('deepseek'));
    expect(h.calls.checked).toEqual([['deepseek', 'sk-from-keychain']]);
    expect(h.calls.listed).toEqual([['deepseek', 'sk-from-keychain']]);
  });
});

describe('making a provider principal', () => {
  beforeEach(() => vi.useFakeTimers());

  it('passes the typed key, the selected model and the typed base URL, and marks the card for 2.5 s', async () => {
    const h = harness();
    const c = createSetupController(h.deps);
    c.typeKey(entry('openai'), 'sk-typed');
    c.selectModel(entry('openai'), 'gpt-4o');
    setTypedBaseUrl('openai', 'http://proxy.test/v1');
    await c.makePrincipal(entry('openai'));
    expect(h.calls.principal).toEqual([['openai', 'gpt-4o', 'sk-typed', 'http://proxy.test/v1']]);
    expect(c.entryState(entry('openai')).justPrincipal).toBe(true);
    vi.advanceTimersByTime(JUST_PRINCIPAL_MS - 1);
    expect(c.entryState(entry('openai')).justPrincipal).toBe(true);
    vi.advanceTimersByTime(1);
    expect(c.entryState(entry('openai')).justPrincipal).toBe(false);
  });

  it.each([
    ['the active key and the first detected model', { provider: 'openai', name: 'xAI Grok', model: 'grok-3', apiKey: '__keychain__' }, true, ['grok', 'grok-listed', '__keychain__', 'https://api.x.ai']],
    ['no key and the first built-in model when not active', {}, false, ['grok', 'grok-3', '', 'https://api.x.ai']],
  ])('takes %s', async (_, record, detectFirst, args) => {
    const h = harness(record, { listing: (e) => [modelEntryFor(e, 'grok-3'), modelEntryFor(e, 'grok-listed')].reverse() });
    const c = createSetupController(h.deps);
    if (detectFirst) await c.detect(entry('grok'), 'xai-1');
    await c.makePrincipal(entry('grok'));
    expect(h.calls.principal).toEqual([args]);
  });
});

it('Antigravity, which has no API of its own, is switched to and multiplexed as Gemini', async () => {
  const h = harness();
  const c = createSetupController(h.deps);
  c.typeKey(entry('antigravity'), 'AIza-1');
  c.selectModel(entry('antigravity'), 'gemini-2.5-pro');
  await c.makePrincipal(entry('antigravity'));
  c.multiplex(entry('antigravity'));
  expect(h.calls.principal).toEqual([['gemini', 'gemini-2.5-pro', 'AIza-1', '']]);
  expect(h.calls.toggled).toEqual([{ provider: 'gemini', name: 'Google Antigravity', baseUrl: 'https://generativelanguage.googleapis.com', model: 'gemini-2.5-pro', apiKey: 'AIza-1' }]);
  expect(c.isMultiplexed(entry('antigravity'))).toBe(true);
  c.dispose();
});

describe('multiplexing', () => {
  beforeEach(() => vi.useFakeTimers());

  it('without a key alerts and adds nothing; just after "Fijar Principal" it is allowed', async () => {
    const h = harness();
    const c = createSetupController(h.deps);
    c.multiplex(entry('anthropic'));
    expect(h.calls.alerts).toEqual([CLOUD_TEXTS['es-LA'].multiplexWithoutKey]);
    expect(h.calls.toggled).toEqual([]);

    await c.makePrincipal(entry('anthropic'));
    c.multiplex(entry('anthropic'));
    expect(h.calls.toggled).toEqual([{ provider: 'anthropic', name: 'Anthropic Claude', baseUrl: 'https://api.anthropic.com', model: 'claude-opus-4-5', apiKey: '' }]);
    expect(c.isMultiplexed(entry('anthropic'))).toBe(true);

    vi.advanceTimersByTime(JUST_PRINCIPAL_MS);
    c.multiplex(entry('anthropic'));
    expect(h.calls.alerts).toHaveLength(2);
  });

  it('adds the typed key with the entry\'s own base and the selected model', () => {
    const h = harness();
    const c = createSetupController(h.deps);
    c.typeKey(entry('deepseek'), 'sk-ds');
    c.selectModel(entry('deepseek'), 'deepseek-reasoner');
    expect(c.isMultiplexed(entry('deepseek'))).toBe(false);
    c.multiplex(entry('deepseek'));
    expect(h.calls.toggled).toEqual([{ provider: 'deepseek', name: 'DeepSeek', baseUrl: 'https://api.deepseek.com', model: 'deepseek-reasoner', apiKey: 'sk-ds' }]);
    expect(c.isMultiplexed(entry('deepseek'))).toBe(true);
    c.selectModel(entry('deepseek'), 'deepseek-chat');
    expect(c.isMultiplexed(entry('deepseek'))).toBe(false);
  });

  it('an active entry may multiplex with the record\'s key', () => {
    const h = harness({ provider: 'gemini', name: 'Gemini', model: 'gemini-2.5-pro', apiKey: '__keychain__' });
    const c = createSetupController(h.deps);
    c.multiplex(entry('gemini'));
    expect(h.calls.alerts).toEqual([]);
    expect(h.calls.toggled[0]).toMatchObject({ provider: 'gemini', apiKey: '__keychain__', model: 'gemini-3.5-flash' });
  });
});
