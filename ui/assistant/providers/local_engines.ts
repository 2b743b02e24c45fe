// Requests of the local model manager to the engines on this machine (Ollama, and the
// OpenAI-compatible listing of LM Studio and GPT4All) and to the maker's model catalogue.
import { readLines } from '../../lib/streams';
import { JSON_HEADERS, readJson } from './http';

export interface Reply {
  ok: boolean;
  status: number;
  body: unknown;
}

async function reply(res: Response): Promise<Reply> {
  return { ok: res.ok, status: res.status, body: await readJson(res) };
}

const limited = (ms: number | undefined, signal?: AbortSignal): AbortSignal | undefined => {
  const timers = ms ? [AbortSignal.timeout(ms)] : [];
  const all = signal ? [...timers, signal] : timers;
  return all.length === 0 ? undefined : all.length === 1 ? all[0] : AbortSignal.any(all);
};

/** GET {base}/api/tags; throws only on a network failure. */
export async function ollamaTags(base: string): Promise<Reply> {
  return reply(await fetch(`${base}/api/tags`));
}

/** POST {base}/api/show within `ms`; null on any failure. */
export async function ollamaShow(base: string, name: string, ms = 3000): Promise<Record<string, unknown> | null> {
  try {
    const res = await fetch(`${base}/api/show`, {
      method: 'POST',
      headers: JSON_HEADERS,
      body: JSON.stringify({ name }),
      signal: limited(ms),
    });
    if (!res.ok) return null;
    const body = await readJson(res);
    return body && typeof body === 'object' ? (body as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** DELETE {base}/api/delete; the answer's status (throws on a network failure). */
export async function ollamaDelete(base: string, name: string): Promise<number> {
  const res = await fetch(`${base}/api/delete`, { method: 'DELETE', headers: JSON_HEADERS, body: JSON.stringify({ name }) });
  await res.body?.cancel().catch(() => undefined);
  return res.status;
}

/**
 * POST {base}/api/pull streamed: every non-empty line goes to `onLine`. A failure status throws
 * "HTTP " + status.
 */
export async function ollamaPullStream(
  base: string,
  name: string,
  onLine: (line: string) => void,
  signal?: AbortSignal,
): Promise<void> {
  const res = await fetch(`${base}/api/pull`, {
    method: 'POST',
    headers: JSON_HEADERS,
    body: JSON.stringify({ name, stream: true }),
    signal,
  });
  if (!res.ok) {
    await res.body?.cancel().catch(() => undefined);
    throw new Error(`HTTP ${res.status}`);
  }
  if (!res.body) return;
  for await (const line of readLines(res.body)) if (line.trim()) onLine(line);
}

/** GET {base}/v1/models within `ms`: the `data` entries, or null on any failure. */
export async function openAiModelEntries(base: string, ms = 2000): Promise<unknown[] | null> {
  try {
    const res = await fetch(`${base}/v1/models`, { signal: limited(ms) });
    if (!res.ok) return null;
    const body = (await readJson(res)) as { data?: unknown } | null;
    return Array.isArray(body?.data) ? body.data : null;
  } catch {
    return null;
  }
}

/** GET the remote catalogue; throws on a network failure or a failure status. */
export async function fetchModelCatalogue(url: string): Promise<unknown> {
  const res = await fetch(url, { signal: limited(10_000) });
  if (!res.ok) throw new Error(`HTTP error ${res.status}`);
  return readJson(res);
}
