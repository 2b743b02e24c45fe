// Small HTTP helpers shared by the adapters.

export const JSON_HEADERS = { 'Content-Type': 'application/json' } as const;

export function bearer(key: string): Record<string, string> {
  return key ? { Authorization: `Bearer ${key}` } : {};
}

export function postJson(url: string, body: unknown, headers: Record<string, string> = {}, signal?: AbortSignal): Promise<Response> {
  return fetch(url, { method: 'POST', headers: { ...JSON_HEADERS, ...headers }, body: JSON.stringify(body), signal });
}

/** The body parsed as JSON, or null when it is empty or not JSON. */
export async function readJson(res: Response): Promise<unknown> {
  const text = await res.text();
  try {
    return text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

/** The reply's `error` text (a string, or an object's `message`), or empty. */
export function replyErrorMessage(body: unknown): string {
  if (!body || typeof body !== 'object' || !('error' in body)) return '';
  const error = (body as { error: unknown }).error;
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object' && 'message' in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === 'string') return message;
  }
  return '';
}

/** Failure text of a refused request: the reply's error text, else "HTTP error {status}". */
export async function failureText(res: Response): Promise<string> {
  return replyErrorMessage(await readJson(res).catch(() => null)) || `HTTP error ${res.status}`;
}

export class ProviderError extends Error {
  constructor(message: string, readonly status?: number) {
    super(message);
    this.name = 'ProviderError';
  }
}

export function isAbort(error: unknown): boolean {
  return error instanceof Error && error.name === 'AbortError';
}

/** Reads a member path of a parsed answer as text; anything missing reads as empty text. */
export function textAt(body: unknown, path: (string | number)[]): string {
  let at: unknown = body;
  for (const step of path) {
    if (at === null || typeof at !== 'object') return '';
    at = (at as Record<string | number, unknown>)[step];
  }
  return typeof at === 'string' ? at : '';
}
