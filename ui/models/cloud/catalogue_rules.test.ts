import { afterEach, describe, expect, it } from 'vitest';
import { DEFAULT_ENDPOINTS, resetProviderEndpoints, setProviderEndpoints } from '../../assistant/providers/endpoints';
import type { ProviderRecord } from '../../assistant/providers/types';
import { clearTypedBaseUrls, cloudProviders, orchestratorApiBase, setTypedBaseUrl, showsBaseUrlField, tierColor } from './catalogue';
import { checkKind } from './setup_deps';
import { chatIdsOf, currentModels, detectedContext, detectedName, detectedTier, isActiveEntry, modelEntryFor, modelListUrl } from './catalogue_rules';

const entry = (id: string) => cloudProviders().find((e) => e.id === id)!;
const record = (provider: string, name: string, model: string): ProviderRecord => ({ provider, name, baseUrl: '', model, apiKey: '__keychain__' });

afterEach(() => {
  clearTypedBaseUrls();
  resetProviderEndpoints();
});

describe('the catalogue', () => {
  it('lists eleven providers in display order, with their own API bases only where they have one', () => {
    const list = cloudProviders();
    expect(list.map((e) => e.id)).toEqual(['anthropic', 'openai', 'gemini', 'antigravity', 'groq', 'mistral', 'grok', 'deepseek', 'cohere', 'zhipu', 'dashscope']);
    expect(list.filter((e) => e.baseUrlOverride).map((e) => [e.id, e.baseUrlOverride])).toEqual([
      ['grok', DEFAULT_ENDPOINTS.xai],
      ['deepseek', DEFAULT_ENDPOINTS.deepseek],
      ['cohere', DEFAULT_ENDPOINTS.cohere],
      ['zhipu', DEFAULT_ENDPOINTS.zhipu],
      ['dashscope', DEFAULT_ENDPOINTS.dashscope],
    ]);
    expect(list.filter(showsBaseUrlField).map((e) => e.id)).toEqual(['openai', 'grok', 'deepseek', 'cohere', 'zhipu', 'dashscope']);
  });

  it('colours tiers by their family and unknown tiers grey', () => {
    expect([tierColor('⭐ RAG Top'), tierColor('🔥 Mejor Valor'), tierColor('⚡ Fast Agent'), tierColor('🚀 Nuevo'), tierColor('⭐ Próximamente / Beta')]).toEqual(['#f59e0b', '#ef4444', '#10b981', '#888', '#888']);
  });

  it('gives orchestrator records Anthropic and Gemini bases, which testing and listing do not use', () => {
    setProviderEndpoints({ anthropic: 'http://a.test', gemini: 'http://g.test' });
    expect(['anthropic', 'gemini', 'groq', 'antigravity'].map(orchestratorApiBase)).toEqual(['http://a.test', 'http://g.test', DEFAULT_ENDPOINTS.groq, '']);
    expect(modelListUrl(entry('anthropic'))).toBe('');
  });
});

describe('active provider', () => {
  it.each([
    ['deepseek', record('openai', 'DeepSeek', 'deepseek-chat'), true],
    ['openai', record('openai', 'DeepSeek', 'deepseek-chat'), false],
    ['openai', record('openai', 'OpenAI', 'gpt-4o'), true],
    ['grok', record('openai', 'xAI Grok', 'grok-3'), true],
    ['cohere', record('openai', 'Cohere', 'command-r-08-2024'), true],
    ['groq', record('groq', 'Groq', 'llama-3.1-8b-instant'), true],
    // The preset model is not among Groq's built-in models.
    ['groq', record('groq', 'Groq', 'llama-3.1-70b-versatile'), false],
    ['zhipu', record('openai', 'Zhipu AI (GLM)', 'glm-5.2'), false],
    ['gemini', record('gemini', 'Gemini', 'gemini-2.5-pro'), true],
    ['antigravity', record('gemini', 'Gemini', 'gemini-2.5-pro'), false],
    ['deepseek', record('openai', 'DeepSeek ', 'deepseek-chat'), false],
  ])('%s with %j is active: %s', (id, rec, active) => {
    const e = entry(id);
    expect(isActiveEntry(e, rec, currentModels(e))).toBe(active);
  });

  it('looks at the detected models once there are some', () => {
    const e = entry('groq');
    const detected = [modelEntryFor(e, 'llama-3.1-70b-versatile')];
    expect(isActiveEntry(e, record('groq', 'Groq', 'llama-3.1-70b-versatile'), currentModels(e, detected))).toBe(true);
    expect(isActiveEntry(e, record('groq', 'Groq', 'gemma2-9b-it'), currentModels(e, detected))).toBe(false);
  });
});

describe('model-list URL', () => {
  it.each([
    ['zhipu', '', 'https://open.bigmodel.cn/api/paas/v4/models'],
    ['zhipu', 'https://api.z.ai/api/paas/v4', 'https://api.z.ai/api/paas/v4/models'],
    ['openai', '', 'https://api.openai.com/v1/models'],
    ['openai', 'https://proxy.example/v1', 'https://proxy.example/v1/models'],
    ['openai', 'https://proxy.example/v1/v1', 'https://proxy.example/v1/v1/models'],
    ['groq', '', 'https://api.groq.com/openai/v1/models'],
    ['dashscope', '', 'https://dashscope-intl.aliyuncs.com/compatible-mode/v1/models'],
    ['grok', '', 'https://api.x.ai/v1/models'],
    ['antigravity', '', ''],
  ])('%s with typed base %j lists at %s', (id, typed, url) => {
    if (typed) setTypedBaseUrl(id, typed);
    expect(modelListUrl(entry(id))).toBe(url);
  });

  it('follows endpoints moved at start-up, and a cleared base field falls back to the default base', () => {
    setProviderEndpoints({ openai: 'http://127.0.0.1:9/v1' });
    setTypedBaseUrl('openai', '');
    expect(modelListUrl(entry('openai'))).toBe('http://127.0.0.1:9/v1/models');
  });
});

describe('detected entries', () => {
  it.each([
    ['gpt-4.1-nano', 'GPT-4.1 nano'],
    ['gemini-2.0-flash-lite', 'Gemini 2.0 flash lite'],
    ['llama-3.2-90b-vision', 'Llama 3.2 90b vision'],
    ['mixtral-8x22b', 'mixtral-8x22b'],
    ['chatgpt-4o-latest', 'chatgpt-4o-latest'],
  ])('%s is named %s', (id, name) => {
    expect(detectedName(id)).toBe(name);
  });

  it.each([
    ['Gemini-Exp-PRO', '⭐ Flagship'],
    ['o1-preview', '⭐ Flagship'],
    ['deepseek-reasoner-2', '⭐ Flagship'],
    ['gpt-4.1-mini', '⚡ Eficiente'],
    ['gemini-2.0-flash-lite', '⚡ Eficiente'],
    ['qwen-coder-turbo', '💻 Código'],
    ['llama-3.3-70b', '🔥 Recomendado'],
  ])('%s has the tier %s', (id, tier) => {
    expect(detectedTier(id)).toBe(tier);
  });

  it.each([
    ['gemini', 'anything-32k', '1M'],
    ['groq', 'mixtral-8x7b-32k', '32K'],
    ['anthropic', 'claude-3-opus', '200K'],
    ['openai', 'model-200k', '200K'],
    ['mistral', 'codestral-2501', '256K'],
    ['mistral', 'thing-256k', '256K'],
    ['openai', 'gpt-4.1', '128K'],
  ])('%s id %s has the context %s', (entryId, id, ctx) => {
    expect(detectedContext(entryId, id)).toBe(ctx);
  });

  it('keeps a built-in model as it is and describes a detected one by its provider', () => {
    expect(modelEntryFor(entry('openai'), 'gpt-4o')).toBe(entry('openai').models[2]);
    expect(modelEntryFor(entry('gemini'), 'gemini-2.0-flash-lite')).toEqual({
      id: 'gemini-2.0-flash-lite',
      name: 'Gemini 2.0 flash lite',
      tier: '⚡ Eficiente',
      ctx: '1M',
      desc: 'Modelo dinámico detectado desde tu cuenta de Google Gemini.',
    });
  });
});

describe('listed ids', () => {
  it.each([
    ['openai', ['text-embedding-3-small', 'whisper-1', 'tts-1', 'gpt-4o', 'o3-mini', 'davinci-002'], ['gpt-4o', 'o3-mini']],
    ['openai', ['text-embedding-3-small', 'whisper-1'], []],
    ['openai', ['my-finetune', 'text-embedding-3-small'], ['my-finetune']],
    ['grok', ['grok-3', 'grok-2-image', 'other'], ['grok-3', 'grok-2-image']],
    ['deepseek', ['deepseek-chat', 'deepseek-reasoner'], ['deepseek-chat', 'deepseek-reasoner']],
    ['cohere', ['command-r', 'embed-english-v3.0', 'rerank-v3.5', 'c4ai-aya'], ['command-r']],
    ['zhipu', ['glm-4-plus', 'embedding-3'], ['glm-4-plus']],
  ])('%s keeps %j as %j', (id, ids, kept) => {
    expect(chatIdsOf(entry(id), ids)).toEqual(kept);
  });
});

describe('key checks', () => {
  it.each([
    ['gemini', 'gemini'],
    ['antigravity', 'gemini'],
    ['anthropic', 'anthropic'],
    ['openai', 'compatible'],
    ['zhipu', 'compatible'],
  ])('%s keys are checked as %s', (id, kind) => {
    expect(checkKind(entry(id))).toBe(kind);
  });
});
