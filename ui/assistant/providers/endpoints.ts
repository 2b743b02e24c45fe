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
});

/** Hosts that serve Zhipu AI's versioned API (the preset base already ends in /api/paas/v4). */
export const ZHIPU_HOSTS = ['open.bigmodel.cn', 'api.z.ai'];

let current: ProviderEndpoints = { ...DEFAULT_ENDPOINTS };

export function providerEndpoints(): Readonly<ProviderEndpoints> {
  return current;
}

export function setProviderEndpoints(changes: Partial<ProviderEndpoints>): void {
  current = { ...current, ...changes };
}

export function resetProviderEndpoints(): void {
  current = { ...DEFAULT_ENDPOINTS };
}
