// Listing the chat models of the active provider.
import { providerEndpoints } from './endpoints';
import { bearer, failureText, readJson } from './http';
import { resolveKey } from './keys';
import { dropNonChatIds, familyRule } from './model_filters';
import { providerStore } from './store';
import type { ProviderRecord } from './types';
import { openAiUrl } from './urls';

/** Providers whose models are listed after the key is known. */
export const LISTED_PROVIDERS = ['gemini', 'openai', 'groq', 'mistral'];

type GeminiModels = { models?: { name?: unknown; supportedGenerationMethods?: unknown }[] } | null;
type CompatibleModels = { data?: { id?: unknown }[]; models?: { id?: unknown; name?: unknown }[] } | null;

/** Gemini's model list: the models that generate content, their names without "models/". */
export function geminiChatIds(parsed: unknown): string[] {
  const body = parsed as GeminiModels;
  return (Array.isArray(body?.models) ? body.models : [])
    .filter((m) => Array.isArray(m?.supportedGenerationMethods) && m.supportedGenerationMethods.includes('generateContent'))
    .map((m) => (typeof m.name === 'string' ? m.name.replace(/^models\//, '') : ''))
    .filter(Boolean);
}

/** An OpenAI-compatible model list: ids from `data`, or else from `models` (`id`, or else `name`). */
export function compatibleModelIds(parsed: unknown): string[] {
  const body = parsed as CompatibleModels;
  const ids = Array.isArray(body?.data)
    ? body.data.map((m) => m?.id)
    : Array.isArray(body?.models)
      ? body.models.map((m) => m?.id ?? m?.name)
      : [];
  return ids.filter((id): id is string => typeof id === 'string' && id !== '');
}

async function fetchIds(record: ProviderRecord, key: string): Promise<string[]> {
  if (record.provider === 'gemini') {
    const query = key ? `?key=${encodeURIComponent(key)}` : '';
    const res = await fetch(`${providerEndpoints().gemini}/v1beta/models${query}`);
    if (!res.ok) throw new Error(await failureText(res));
    return geminiChatIds(await readJson(res));
  }
  const res = await fetch(openAiUrl(record.baseUrl, 'models'), { headers: bearer(key) });
  if (!res.ok) throw new Error(await failureText(res));
  return compatibleModelIds(await readJson(res));
}

/**
 * Lists the record's chat models. A non-empty result replaces the available models, an empty
 * one leaves them as they were; a failure is only logged and gives an empty list.
 */
export async function listProviderModels(record: ProviderRecord, key: string): Promise<string[]> {
  let ids: string[];
  try {
    ids = await fetchIds(record, resolveKey(key));
  } catch (error) {
    console.error('Error listando modelos del proveedor:', error);
    return [];
  }
  const chatIds = dropNonChatIds(ids);
  const rule = familyRule(record.provider, record.name);
  const narrowed = rule ? chatIds.filter(rule) : chatIds;
  const result = narrowed.length ? narrowed : chatIds;
  if (result.length) providerStore.set({ availableModels: result });
  return result;
}
