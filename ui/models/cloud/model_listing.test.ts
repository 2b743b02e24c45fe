// Listing and key checks of the setup screen against the scripted model server, which speaks the
// providers' own wire formats.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { start, type ModelServer } from '../../../tests/fixtures/model-server/server.mjs';
import { resetProviderEndpoints, setProviderEndpoints } from '../../assistant/providers/endpoints';
import { checkProviderKey } from '../../assistant/providers/key_checks';
import { clearTypedBaseUrls, cloudProviders, setTypedBaseUrl } from './catalogue';
import { listingBase } from './catalogue_rules';
import { listEntryModels } from './model_listing';

const KEY = 'sk-live-secret-777';
const entry = (id: string) => cloudProviders().find((e) => e.id === id)!;
let server: ModelServer;

beforeAll(async () => {
  server = await start({ port: 0, cors: 'on' });
});
afterAll(() => server.close());
beforeEach(() => {
  server.reset();
  server.setKeys({ openai: KEY, gemini: KEY, anthropic: KEY });
  setProviderEndpoints({ openai: server.url, gemini: server.url, anthropic: server.url, deepseek: server.url });
});
afterEach(() => {
  resetProviderEndpoints();
  clearTypedBaseUrls();
});

const ids = (list: { id: string }[]) => list.map((m) => m.id);

describe('listing an entry', () => {
  it('Gemini keeps the models that generate content, without "models/", and names unknown ones', async () => {
    server.setModels('gemini', ['gemini-2.5-pro', 'gemini-2.0-flash-lite', { name: 'text-embedding-004', methods: ['embedContent'] }, { name: 'aqa', methods: ['generateAnswer'] }]);
    const list = await listEntryModels(entry('gemini'), KEY);
    expect(ids(list)).toEqual(['gemini-2.5-pro', 'gemini-2.0-flash-lite']);
    expect(list[0].name).toBe('Gemini 2.5 Pro');
    expect(list[1]).toMatchObject({ tier: '⚡ Eficiente', ctx: '1M' });
    expect(server.requests('gemini.models')[0].query.key).toBe(KEY);
  });

  it.each([
    ['only embedding and audio models leave nothing to replace the built-in list', ['text-embedding-3-large', 'whisper-1', 'tts-1-hd'], []],
    ['ids outside the GPT families are shown when no id is in them', ['ft:custom-a', 'team-model'], ['ft:custom-a', 'team-model']],
    ['the GPT families narrow a mixed list', ['gpt-4o', 'babbage-002', 'o4-mini'], ['gpt-4o', 'o4-mini']],
  ])('OpenAI: %s', async (_, listed, shown) => {
    server.setModels('openai', listed);
    expect(ids(await listEntryModels(entry('openai'), KEY))).toEqual(shown);
    expect(server.requests('openai.models')[0].headers.authorization).toBe(`Bearer ${KEY}`);
  });

  it('a typed base ending in "/v1" is asked once at "/v1/models"', async () => {
    setTypedBaseUrl('openai', `${server.url}/v1`);
    server.setModels('openai', ['gpt-4.1']);
    expect(ids(await listEntryModels(entry('openai'), KEY))).toEqual(['gpt-4.1']);
    expect(server.requests('openai.models').map((r) => r.path)).toEqual(['/v1/models']);
  });

  it('Anthropic gives its four built-in models without a request', async () => {
    expect(ids(await listEntryModels(entry('anthropic'), KEY))).toEqual(['claude-opus-4-5', 'claude-sonnet-4-5', 'claude-haiku-3-5', 'claude-code']);
    expect(server.requests()).toEqual([]);
  });

  it.each([
    ['a refused key', 'deepseek', 'wrong-key', 'Error fetching models from DeepSeek'],
    ['a Gemini refusal', 'gemini', 'wrong-key', 'Error fetching Gemini models'],
    ['an entry with no API base (sends nothing)', 'antigravity', KEY, 'Error fetching models from Google Antigravity'],
  ])('%s falls back to the built-in models and logs without the key', async (_, id, key, reason) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const e = entry(id);
    expect(await listEntryModels(e, key)).toBe(e.models);
    expect(log).toHaveBeenCalledWith(`Error fetching models directly for ${e.name}:`, reason);
    expect(JSON.stringify(log.mock.calls)).not.toContain(key);
    if (id === 'antigravity') expect(server.requests()).toEqual([]);
  });

  it('a network failure falls back to the built-in models', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    setTypedBaseUrl('openai', 'http://127.0.0.1:9');
    expect(await listEntryModels(entry('openai'), KEY)).toBe(entry('openai').models);
  });
});

describe('checking a key', () => {
  it.each([
    ['anthropic', 'anthropic'],
    ['gemini', 'gemini'],
    ['openai', 'compatible'],
  ] as const)('%s accepts the right key and refuses a wrong one', async (id, kind) => {
    const base = listingBase(entry(id));
    expect(await checkProviderKey(kind, KEY, base)).toBe(true);
    expect(await checkProviderKey(kind, 'nope', base)).toBe(false);
  });

  it('Anthropic receives its two headers; Gemini its key only in the query', async () => {
    await checkProviderKey('anthropic', KEY);
    const [asked] = server.requests('anthropic.models');
    expect(asked.headers['x-api-key']).toBe(KEY);
    expect(asked.headers['anthropic-version']).toBe('2023-06-01');
    await checkProviderKey('gemini', KEY);
    const [gemini] = server.requests('gemini.models');
    expect(gemini.query.key).toBe(KEY);
    expect(gemini.headers.authorization).toBeUndefined();
  });

  it('an entry with no API base fails without a request', async () => {
    expect(await checkProviderKey('compatible', KEY, '')).toBe(false);
    expect(server.requests()).toEqual([]);
  });
});
