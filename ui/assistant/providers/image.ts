// Pictures, always from OpenAI's image service whatever the active provider.
import { providerEndpoints } from './endpoints';
import { bearer, postJson, readJson, replyErrorMessage, textAt } from './http';
import { resolveKey } from './keys';

export const KEY_REQUIRED = 'API Key requerida';

export async function generateImage(key: string, prompt: string): Promise<string> {
  const resolved = resolveKey(key);
  if (!resolved) throw new Error(KEY_REQUIRED);
  const res = await postJson(`${providerEndpoints().openai}/v1/images/generations`, { model: 'dall-e-3', prompt, n: 1, size: '1024x1024' }, bearer(resolved));
  const body = await readJson(res);
  if (body && typeof body === 'object' && 'error' in body) throw new Error(replyErrorMessage(body) || `HTTP error ${res.status}`);
  if (!res.ok) throw new Error(`HTTP error ${res.status}`);
  return textAt(body, ['data', 0, 'url']);
}
