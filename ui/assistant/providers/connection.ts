// Reaching the Ollama tags listing of the active record (the connection check's request).
import { readJson } from './http';
import { providerStore } from './store';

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

/**
 * The plain connection check: "scanning", then "online" with the listed models or "offline".
 * The chat replaces it (wireProviderEffects) with the full check that also corrects the model
 * and greets.
 */
export async function basicConnectionCheck(): Promise<void> {
  providerStore.set({ status: 'scanning' });
  try {
    const names = await fetchOllamaModelNames(providerStore.get().activeRecord.baseUrl);
    providerStore.set(names.length ? { status: 'online', availableModels: names } : { status: 'online' });
  } catch {
    providerStore.set({ status: 'offline' });
  }
}
