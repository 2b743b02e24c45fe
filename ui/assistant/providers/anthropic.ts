// Anthropic's Messages protocol (used by Code Health only).
import { failureText, postJson, ProviderError, readJson, textAt } from './http';

export const ANTHROPIC_VERSION = '2023-06-01';

export async function anthropicMessage(baseUrl: string, key: string, model: string, content: string): Promise<string> {
  const res = await postJson(
    `${baseUrl}/v1/messages`,
    { model, max_tokens: 1024, messages: [{ role: 'user', content }] },
    {
      'x-api-key': key,
      'anthropic-version': ANTHROPIC_VERSION,
      // Anthropic answers cross-origin calls from a web view only when they say so.
      'anthropic-dangerous-direct-browser-access': 'true',
    },
  );
  if (!res.ok) throw new ProviderError(await failureText(res), res.status);
  return textAt(await readJson(res), ['content', 0, 'text']);
}
