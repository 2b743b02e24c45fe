// Addresses of the local engines and the public cloud APIs. They are settings: a deployment (or
// a test) may point any of them elsewhere with setProviderEndpoints.

export interface ProviderEndpoints {
  ollama: string;
  lmstudio: string;
  gpt4all: string;
  openai: string;
  groq: string;
  anthropic: string;
  gemini: string;
  mistral: string;
  huggingface: string;
  deepseek: string;
  xai: string;
  cohere: string;
  zhipu: string;
  dashscope: string;
  openrouter: string;
  /** The maker's published list of downloadable local models (a JSON array). */
  modelCatalogue: string;
  /** Where a user downloads Ollama by hand. */
  ollamaSite: string;
}

export const DEFAULT_ENDPOINTS: Readonly<ProviderEndpoints> = Object.freeze({
  ollama: 'http://127.0.0.1:11434',
  lmstudio: 'http://127.0.0.1:1234',
  gpt4all: 'http://127.0.0.1:4891',
  openai: 'https://api.openai.com',
  groq: 'https://api.groq.com/openai',
  anthropic: 'https://api.anthropic.com',
  gemini: 'https://generativelanguage.googleapis.com',
  mistral: 'https://api.mistral.ai',
  huggingface: 'https://router.huggingface.co',
  deepseek: 'https://api.deepseek.com',
  xai: 'https://api.x.ai',
  cohere: 'https://api.cohere.ai/compatibility',
  zhipu: 'https://open.bigmodel.cn/api/paas/v4',
  dashscope: 'https://dashscope-intl.aliyuncs.com/compatible-mode/v1',
  openrouter: 'https://openrouter.ai/api',
  modelCatalogue: 'https://quillfen.com/kelt/model-catalogue.json',
  ollamaSite: 'https://ollama.com/download',
});

/** Hosts that serve Zhipu AI's versioned API (the preset base already ends in /api/paas/v4). */
export const ZHIPU_HOSTS = ['open.bigmodel.cn', 'api.z.ai'];

declare global {
  // Set before the page loads (a deployment's or a test's init script) to move any endpoint.
  var __KELT_PROVIDER_ENDPOINTS__: Partial<ProviderEndpoints> | undefined;
}

/** Only text addresses of known endpoints are taken from the page's start-up settings. */
function startupEndpoints(): Partial<ProviderEndpoints> {
  const given = globalThis.__KELT_PROVIDER_ENDPOINTS__;
  if (typeof given !== 'object' || given === null) return {};
  const known = Object.keys(DEFAULT_ENDPOINTS) as (keyof ProviderEndpoints)[];
  return Object.fromEntries(known.filter((k) => typeof given[k] === 'string').map((k) => [k, given[k]]));
}

let current: ProviderEndpoints = { ...DEFAULT_ENDPOINTS, ...startupEndpoints() };

export function providerEndpoints(): Readonly<ProviderEndpoints> {
  return current;
}

export function setProviderEndpoints(changes: Partial<ProviderEndpoints>): void {
  current = { ...current, ...changes };
}

export function resetProviderEndpoints(): void {
  current = { ...DEFAULT_ENDPOINTS };
}
