// Reaching the Ollama tags listing of the active record (the connection check's request).
import { readJson } from './http';
import { providerStore } from './store';
import { openAiUrl } from './urls';

/** GET {base}/api/tags → the model names; throws on a network error or a failure status. */
export async function fetchOllamaModelNames(baseUrl: string, signal?: AbortSignal): Promise<string[]> {
  const url = `${baseUrl}/api/tags`;
  const res = await (signal ? fetch(url, { signal }) : fetch(url));
  if (!res.ok) throw new Error(`HTTP error ${res.status}`);
  const body = (await readJson(res)) as { models?: { name?: unknown }[] } | null;
  return (Array.isArray(body?.models) ? body.models : [])
    .map((m) => m?.name)
    .filter((n): n is string => typeof n === 'string');
}

/** GET {base}/v1/models (OpenAI-compatible servers such as LM Studio and GPT4All) → the model ids. */
export async function fetchOpenAiModelNames(baseUrl: string, signal?: AbortSignal): Promise<string[]> {
  const res = await fetch(openAiUrl(baseUrl, 'models'), signal ? { signal } : undefined);
  if (!res.ok) throw new Error(`HTTP error ${res.status}`);
  const body = (await readJson(res)) as { data?: { id?: unknown }[] } | null;
  if (!Array.isArray(body?.data)) throw new Error('not a model listing');
  return body.data.map((m) => m?.id).filter((n): n is string => typeof n === 'string');
}

/**
 * The models a local server offers: Ollama's tags listing, else the OpenAI-compatible one, so
 * LM Studio and GPT4All come online too. Throws when neither answers.
 */
export async function fetchServedModelNames(baseUrl: string, signal?: AbortSignal): Promise<string[]> {
  try {
    return await fetchOllamaModelNames(baseUrl, signal);
  } catch (ollamaFailure) {
    if (signal?.aborted) throw ollamaFailure;
    try {
      return await fetchOpenAiModelNames(baseUrl, signal);
    } catch {
      throw ollamaFailure;
    }
  }
}

/**
 * The plain connection check: "scanning", then "online" with the listed models or "offline".
 * The chat replaces it (wireProviderEffects) with the full check that also corrects the model
 * and greets.
 */
export async function basicConnectionCheck(): Promise<void> {
  providerStore.set({ status: 'scanning' });
  try {
    const names = await fetchServedModelNames(providerStore.get().activeRecord.baseUrl);
    providerStore.set(names.length ? { status: 'online', availableModels: names } : { status: 'online' });
  } catch {
    providerStore.set({ status: 'offline' });
  }
}
