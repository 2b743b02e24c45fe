// Switching providers, listing models, start-up, images and the base URL rules.
import { describe, expect, it } from 'vitest';
import { DEFAULT_ENDPOINTS, providerEndpoints, setProviderEndpoints } from './endpoints';
import { generateImage } from './image';
import { KEY_SENTINEL } from './keys';
import { listProviderModels } from './listing';
import { chatModels, familyRule } from './model_filters';
import { setupProvider, toggleEnabledAiConfig, wireProviderEffects, type ProviderChatMessage } from './setup_provider';
import { initProviders } from './startup';
import { providerStore } from './store';
import { installHost, record, STORED_KEY, useModelServer } from './test_support';
import { codeGenerationChatUrl, normalisedOllamaBase, openAiUrl } from './urls';

const server = useModelServer();

function activate(provider: string, apiKey: string, name = provider) {
  providerStore.set({ activeRecord: record(provider, server().url, 'm', apiKey, name) });
}

describe('toggleEnabledAiConfig', () => {
  it('adds what is missing, removes what is there (by provider and model), never the last one', () => {
    const a = record('ollama', 'http://localhost:11434', 'llama3.1', '', 'llama3.1');
    const b = record('groq', 'https://api.groq.com', 'llama3-70b-8192', 'gsk', 'Groq');
    providerStore.set({ enabledAiConfigs: [] });
    toggleEnabledAiConfig(a);
    toggleEnabledAiConfig(b);
    expect(providerStore.get().enabledAiConfigs).toEqual([a, b]);
    toggleEnabledAiConfig({ ...a, name: 'renamed' });
    expect(providerStore.get().enabledAiConfigs).toEqual([b]);
    toggleEnabledAiConfig(b);
    expect(providerStore.get().enabledAiConfigs).toEqual([b]);
  });
});

describe('setupProvider', () => {
  it.each([
    ['the given key wins', 'openai', 'sk-old', 'groq', 'sk-new', 'sk-new'],
    ['same provider keeps its key', 'groq', KEY_SENTINEL, 'groq', '', KEY_SENTINEL],
    ['OpenAI key carries to an OpenAI-compatible service', 'openai', 'sk-openai', 'deepseek', '', 'sk-openai'],
    ['OpenAI key does not carry to Groq', 'openai', 'sk-openai', 'groq', '', ''],
    ['other keys do not carry', 'groq', 'gsk', 'openai', '', ''],
    ['LM Studio never keeps a key', 'openai', 'sk-openai', 'lmstudio', '', ''],
    ['Ollama never keeps a key even when one is given', 'openai', 'sk-openai', 'ollama', 'sk-given', ''],
  ])('%s', async (_name, activeProvider, activeKey, id, given, expected) => {
    activate(activeProvider, activeKey);
    await setupProvider(id, '', given, '');
    expect(providerStore.get().activeRecord.apiKey).toBe(expected);
  });

  it('saves the preset, enables it once, replaces the chat and lists the models', async () => {
    const hostCalls = installHost();
    const chat: ProviderChatMessage[] = [];
    const unwire = wireProviderEffects({ replaceChat: (m) => chat.push(m) });
    const statuses: string[] = [];
    const unsubscribe = providerStore.subscribe((s) => statuses.push(s.status));
    activate('ollama', '');
    await setupProvider('openai', 'gpt-4o', 'sk-live', '');
    await setupProvider('openai', 'gpt-4o', '', '');
    unsubscribe();
    unwire();

    const expected = { provider: 'openai', name: 'OpenAI', baseUrl: providerEndpoints().openai, model: 'gpt-4o', apiKey: 'sk-live' };
    expect(hostCalls.filter((c) => c.cmd === 'save_ai_config').map((c) => c.args)).toEqual([{ config: expected }, { config: expected }]);
    expect(providerStore.get().activeRecord).toEqual(expected);
    expect(providerStore.get().enabledAiConfigs).toEqual([expected]);
    expect(chat).toEqual([
      { role: 'ai', text: '⚙️ Proveedor principal cambiado a **OpenAI** (gpt-4o).' },
      { role: 'ai', text: '⚙️ Proveedor principal cambiado a **OpenAI** (gpt-4o).' },
    ]);
    expect(statuses.filter((s, i) => s !== statuses[i - 1])).toEqual(['idle', 'scanning', 'online', 'scanning', 'online']);
    expect(providerStore.get().availableModels).toEqual(['gpt-4o-mini', 'gpt-4o', 'o3-mini']);
    expect(server().requests('openai.models')[0].headers.authorization).toBe('Bearer sk-live');
  });

  it('takes the given model and base URL in place of the preset ones', async () => {
    await setupProvider('mistral', 'mistral-large-latest', 'k', 'https://eu.example/mistral');
    expect(providerStore.get().activeRecord).toMatchObject({ provider: 'mistral', name: 'Mistral', baseUrl: 'https://eu.example/mistral', model: 'mistral-large-latest' });
  });

  it('goes offline and empties the models without a key', async () => {
    providerStore.set({ availableModels: ['llama3'] });
    activate('ollama', '');
    await setupProvider('anthropic', '', '', '');
    expect(providerStore.get()).toMatchObject({ status: 'offline', availableModels: [] });
    expect(server().requests()).toHaveLength(0);
  });

  it('runs the connection check for a local preset', async () => {
    let checks = 0;
    const unwire = wireProviderEffects({ checkConnection: async () => void checks++ });
    activate('openai', 'sk-openai');
    await setupProvider('lmstudio', '', '', '');
    unwire();
    expect(checks).toBe(1);
    expect(providerStore.get().activeRecord).toEqual({ provider: 'openai', name: 'LM Studio (Local)', baseUrl: server().url, model: 'local-model', apiKey: '' });
  });

  it('the plain connection check lists the Ollama models', async () => {
    activate('openai', 'k');
    await setupProvider('ollama', '', '', '');
    expect(providerStore.get().status).toBe('online');
    expect(providerStore.get().availableModels).toEqual(['llama3:latest', 'llama3.1:latest', 'qwen2.5-coder:7b', 'nomic-embed-text:latest']);
  });

  it('keeps the switch when saving fails', async () => {
    installHost({ save_ai_config: () => Promise.reject('keychain locked') });
    await setupProvider('groq', '', 'gsk', '');
    expect(providerStore.get().activeRecord.provider).toBe('groq');
  });
});

describe('listProviderModels', () => {
  it.each([
    ['OpenAI keeps its chat families', 'openai', 'OpenAI', ['gpt-4o', 'text-embedding-3-large', 'whisper-1', 'o1-mini', 'babbage-002', 'omni-moderation-latest'], ['gpt-4o', 'o1-mini']],
    ['Groq keeps its open families', 'groq', 'Groq', ['llama-3.1-8b-instant', 'whisper-large-v3', 'gemma2-9b-it', 'allam-2-7b'], ['llama-3.1-8b-instant', 'gemma2-9b-it']],
    ['Mistral', 'mistral', 'Mistral', ['codestral-latest', 'mistral-embed', 'open-mixtral-8x7b', 'pixtral-12b'], ['codestral-latest', 'open-mixtral-8x7b', 'pixtral-12b']],
    ['xAI by name', 'openai', 'xAI Grok', ['grok-3', 'grok-2-image', 'other'], ['grok-3', 'grok-2-image']],
    ['DeepSeek by name', 'openai', 'DeepSeek', ['deepseek-chat', 'deepseek-reasoner', 'x'], ['deepseek-chat', 'deepseek-reasoner']],
    ['Cohere by name', 'openai', 'Cohere', ['command-r-plus', 'embed-english-v3.0', 'c4ai'], ['command-r-plus']],
    ['a rule that leaves nothing gives the cleaned list', 'groq', 'Groq', ['allam-2-7b', 'whisper-large-v3'], ['allam-2-7b']],
    ['no rule: the cleaned list', 'openai', 'Hugging Face', ['Qwen/Qwen2.5-Coder-32B-Instruct', 'BAAI/bge-m3'], ['Qwen/Qwen2.5-Coder-32B-Instruct']],
  ])('%s', async (_name, provider, name, ids, expected) => {
    server().setModels('openai', ids);
    expect(await listProviderModels(record(provider, server().url, 'm', 'k', name), 'k')).toEqual(expected);
    expect(providerStore.get().availableModels).toEqual(expected);
  });

  it('reads the "models" form of a listing', async () => {
    server().script('openai.models', { body: { models: [{ id: 'gpt-a' }, { name: 'gpt-b' }] } });
    expect(await listProviderModels(record('openai', server().url, 'm', 'k', 'OpenAI'), 'k')).toEqual(['gpt-a', 'gpt-b']);
  });

  it('leaves the models unchanged when only embedding and audio models come back', async () => {
    providerStore.set({ availableModels: ['gpt-4o'] });
    server().setModels('openai', ['text-embedding-3-small', 'whisper-1', 'tts-1-hd', 'gpt-4o-audio-preview']);
    expect(await listProviderModels(record('openai', server().url, 'm', 'k', 'OpenAI'), 'k')).toEqual([]);
    expect(providerStore.get().availableModels).toEqual(['gpt-4o']);
  });

  it("keeps Gemini's generateContent models, without the models/ prefix", async () => {
    expect(await listProviderModels(record('gemini', 'unused', 'm'), 'k')).toEqual(['gemini-1.5-pro', 'gemini-1.5-flash']);
  });

  it('only logs a failure', async () => {
    providerStore.set({ availableModels: ['x'] });
    server().script('openai.models', { status: 401, error: 'bad key' });
    expect(await listProviderModels(record('openai', server().url, 'm', 'k', 'OpenAI'), 'k')).toEqual([]);
    expect(providerStore.get().availableModels).toEqual(['x']);
  });
});

describe('initProviders', () => {
  it('reads the record, then the stored key once, then lists with the key', async () => {
    const calls = installHost({ get_ai_config: () => ({ provider: 'gemini', name: 'Gemini', baseUrl: 'unused', model: 'gemini-1.5-pro', apiKey: KEY_SENTINEL }) });
    providerStore.set({ storedKey: '' });
    await initProviders();
    expect(calls.map((c) => c.cmd)).toEqual(['get_ai_config', 'get_ai_api_key']);
    expect(server().requests('gemini.models')[0].query).toEqual({ key: STORED_KEY });
    expect(providerStore.get().availableModels).toEqual(['gemini-1.5-pro', 'gemini-1.5-flash']);
  });

  it('keeps the built-in record and an empty key when the host refuses', async () => {
    installHost({ get_ai_config: () => Promise.reject('parse error'), get_ai_api_key: () => Promise.reject('no keychain') });
    await initProviders();
    expect(providerStore.get()).toMatchObject({ storedKey: '', activeRecord: { provider: 'ollama', model: 'llama3', apiKey: '' } });
    expect(server().requests()).toHaveLength(0);
  });
});

describe('generateImage', () => {
  it('fails at once without a key', async () => {
    providerStore.set({ storedKey: '' });
    await expect(generateImage(KEY_SENTINEL, 'gato')).rejects.toThrow('API Key requerida');
    expect(server().requests()).toHaveLength(0);
  });

  it("gives the image URL, or the service's error message", async () => {
    server().script('openai.images', { url: 'https://img.example/1.png' }, { status: 400, error: 'Your request was rejected by the safety system.' });
    expect(await generateImage('sk', 'gato')).toBe('https://img.example/1.png');
    await expect(generateImage('sk', 'gato')).rejects.toThrow('Your request was rejected by the safety system.');
  });
});

describe('base URL rules and filters', () => {
  it.each([
    ['https://api.openai.com', 'https://api.openai.com/v1/chat/completions'],
    ['https://api.openai.com/v1', 'https://api.openai.com/v1/chat/completions'],
    ['https://api.groq.com/openai/v1', 'https://api.groq.com/openai/v1/chat/completions'],
    ['https://open.bigmodel.cn/api/paas/v4', 'https://open.bigmodel.cn/api/paas/v4/chat/completions'],
    ['https://dashscope-intl.aliyuncs.com/compatible-mode/v1', 'https://dashscope-intl.aliyuncs.com/compatible-mode/v1/chat/completions'],
  ])('chat completions on %s', (base, url) => {
    expect(openAiUrl(base, 'chat/completions')).toBe(url);
  });

  it('lists Zhipu models on its versioned path', () => {
    expect(openAiUrl('https://open.bigmodel.cn/api/paas/v4', 'models')).toBe('https://open.bigmodel.cn/api/paas/v4/models');
  });

  it('normalises an Ollama base: empty is the local server, no scheme gains http://', () => {
    expect(normalisedOllamaBase('')).toBe(providerEndpoints().ollama);
    expect(normalisedOllamaBase('192.168.1.5:11434')).toBe('http://192.168.1.5:11434');
    expect(normalisedOllamaBase('https://ollama.example')).toBe('https://ollama.example');
  });

  it.each([
    ['', 'https://api.openai.com/v1/chat/completions'],
    ['https://api.deepseek.com', 'https://api.deepseek.com/v1/chat/completions'],
    ['https://api.deepseek.com/v1', 'https://api.deepseek.com/v1/chat/completions'],
  ])('code generation URL of "%s"', (base, expected) => {
    setProviderEndpoints({ openai: DEFAULT_ENDPOINTS.openai });
    expect(codeGenerationChatUrl(base)).toBe(expected);
  });

  it('keeps embedding models out of chat', () => {
    expect(chatModels(['llama3', 'nomic-embed-text', 'BGE-M3', 'bge-large', 'mxbai-embed-large', 'all-minilm', 'multilingual-e5-small', 'qwen2.5'])).toEqual(['llama3', 'qwen2.5']);
    expect(familyRule('openai', 'LM Studio (Local)')).toBeNull();
  });
});
