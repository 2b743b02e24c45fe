// Requests of the cloud provider setup: checking a key and listing an account's models straight
// from the provider, whatever the active provider is.
import { ANTHROPIC_VERSION } from './anthropic';
import { providerEndpoints } from './endpoints';
import { bearer, readJson } from './http';
import { compatibleModelIds, geminiChatIds } from './listing';
import { openAiUrl } from './urls';

/** Gemini takes its key in the documented `?key=` query; no other request puts a key in a URL. */
function geminiModelsUrl(key: string): string {
  return `${providerEndpoints().gemini}/v1beta/models?key=${encodeURIComponent(key)}`;
}

/** An entry without an API base has nowhere to ask: no request is sent (and no key leaves). */
function compatibleModelsRequest(baseUrl: string, key: string): Promise<Response> | null {
  if (!baseUrl) return null;
  return fetch(openAiUrl(baseUrl, 'models'), { headers: bearer(key) });
}

export async function fetchGeminiModelIds(key: string): Promise<string[]> {
  const res = await fetch(geminiModelsUrl(key));
  if (!res.ok) throw new Error('Error fetching Gemini models');
  return geminiChatIds(await readJson(res));
}

export async function fetchCompatibleModelIds(baseUrl: string, key: string, name: string): Promise<string[]> {
  const res = await compatibleModelsRequest(baseUrl, key);
  if (!res?.ok) throw new Error(`Error fetching models from ${name}`);
  return compatibleModelIds(await readJson(res));
}

export type KeyCheckKind = 'gemini' | 'anthropic' | 'compatible';

/** True when the provider accepts the key (a success status); network failures throw. */
export async function checkProviderKey(kind: KeyCheckKind, key: string, baseUrl = ''): Promise<boolean> {
  if (kind === 'gemini') return (await fetch(geminiModelsUrl(key))).ok;
  if (kind === 'anthropic') {
    const res = await fetch(`${providerEndpoints().anthropic}/v1/models`, {
      headers: {
        'x-api-key': key,
        'anthropic-version': ANTHROPIC_VERSION,
        // Anthropic answers cross-origin calls from a web view only when they say so.
        'anthropic-dangerous-direct-browser-access': 'true',
      },
    });
    return res.ok;
  }
  const res = await compatibleModelsRequest(baseUrl, key);
  return res?.ok ?? false;
}
