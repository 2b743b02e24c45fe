// Base URL rules.
import { providerEndpoints, ZHIPU_HOSTS } from './endpoints';

/**
 * Rule 1, for the Ollama requests of hover explanation, Error Shield, fill-in-the-middle and code
 * generation: an empty base is the local Ollama server; a base without a scheme gets "http://".
 */
export function normalisedOllamaBase(baseUrl: string): string {
  if (!baseUrl) return providerEndpoints().ollama;
  return baseUrl.startsWith('http') ? baseUrl : `http://${baseUrl}`;
}

export function isZhipuBase(baseUrl: string): boolean {
  try {
    const host = new URL(baseUrl).hostname.toLowerCase();
    return ZHIPU_HOSTS.some((h) => host === h || host.endsWith(`.${h}`));
  } catch {
    return false;
  }
}

export type OpenAiResource = 'chat/completions' | 'completions' | 'models';

/**
 * Rule 2: one trailing "/v1" is cut, then "/v1/{resource}" is appended. Zhipu AI's base already
 * carries its versioned path, so there the resource is appended directly.
 */
export function openAiUrl(baseUrl: string, resource: OpenAiResource): string {
  if (isZhipuBase(baseUrl)) return `${baseUrl}/${resource}`;
  const base = baseUrl.endsWith('/v1') ? baseUrl.slice(0, -'/v1'.length) : baseUrl;
  return `${base}/v1/${resource}`;
}

/** Rule 3, code generation: the base (OpenAI's when empty), "/v1" unless already there, then "/chat/completions". */
export function codeGenerationChatUrl(baseUrl: string): string {
  const base = baseUrl || `${providerEndpoints().openai}/v1`;
  return `${base.endsWith('/v1') ? base : `${base}/v1`}/chat/completions`;
}

export function geminiUrl(baseUrl: string, model: string, method: 'streamGenerateContent' | 'generateContent', key: string): string {
  const url = `${baseUrl}/v1beta/models/${model}:${method}`;
  return key ? `${url}?key=${encodeURIComponent(key)}` : url;
}
