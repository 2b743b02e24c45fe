// Every call to the companion service goes through here: base address, session header and
// the failure text.
import { readSession } from './session';

export const DEFAULT_COMPANION_URL = 'http://127.0.0.1:3001';

let overrideUrl: string | null = null;

/**
 * The service's base address: the host's setting (`kelt-code --companion-url`), else the entry
 * page's (`<meta name="kelt-companion-url" content="...">`, for a plain web server), else the
 * build's (VITE_COMPANION_URL), else loopback port 3001.
 */
export function companionBaseUrl(): string {
  if (overrideUrl) return overrideUrl;
  const fromHost = typeof window !== 'undefined' ? window.__KELT_HOST__?.companionUrl?.trim() : '';
  if (fromHost) return fromHost.replace(/\/+$/, '');
  const meta = typeof document !== 'undefined'
    ? document.querySelector<HTMLMetaElement>('meta[name="kelt-companion-url"]')?.content.trim()
    : '';
  const fromBuild = (import.meta.env.VITE_COMPANION_URL as string | undefined)?.trim();
  return (meta || fromBuild || DEFAULT_COMPANION_URL).replace(/\/+$/, '');
}

export function setCompanionBaseUrl(url: string | null): void {
  overrideUrl = url ? url.replace(/\/+$/, '') : null;
}

/** A non-empty text member of an answer, if it has one. */
export function answerText(body: unknown, member: string): string | undefined {
  const value = answerMember(body, member);
  return typeof value === 'string' && value ? value : undefined;
}

/** The failure text an answer carries: its `error`, or `error.message` when the error is an object. */
export function answerErrorText(body: unknown): string | undefined {
  return answerText(body, 'error') ?? answerText(answerMember(body, 'error'), 'message');
}

function answerMember(body: unknown, member: string): unknown {
  return body && typeof body === 'object' ? (body as Record<string, unknown>)[member] : undefined;
}

/** Failure text of a refused call: the answer's failure text, else "HTTP error {status}". */
export function companionErrorText(status: number, body: unknown): string {
  return answerErrorText(body) ?? `HTTP error ${status}`;
}

/** The service could not be reached, or answered with something that is not JSON. */
export class CompanionUnreachable extends Error {
  constructor(cause: unknown) {
    super(cause instanceof Error ? cause.message : String(cause));
    this.name = 'CompanionUnreachable';
  }
}

export interface CompanionReply<T = unknown> {
  ok: boolean;
  status: number;
  body: T;
}

export interface CompanionOptions {
  method?: 'GET' | 'POST' | 'PUT' | 'DELETE';
  body?: unknown;
  /** Send the session token (every call except the account screens'). */
  withSession?: boolean;
  signal?: AbortSignal;
}

function requestInit(opts: CompanionOptions): RequestInit {
  const headers: Record<string, string> = {};
  if (opts.body !== undefined) headers['Content-Type'] = 'application/json';
  if (opts.withSession !== false) {
    const session = readSession();
    if (session) headers.Authorization = `Bearer ${session.token}`;
  }
  return {
    method: opts.method ?? (opts.body === undefined ? 'GET' : 'POST'),
    headers,
    body: opts.body === undefined ? undefined : JSON.stringify(opts.body),
    signal: opts.signal,
  };
}

/** Raw response, for streamed answers and file downloads. Throws CompanionUnreachable. */
export async function companionFetch(path: string, opts: CompanionOptions = {}): Promise<Response> {
  try {
    return await fetch(companionBaseUrl() + path, requestInit(opts));
  } catch (err) {
    if (err instanceof DOMException && err.name === 'AbortError') throw err;
    throw new CompanionUnreachable(err);
  }
}

/** Status and parsed JSON body, whatever the status. Throws CompanionUnreachable. */
export async function companionCall<T = unknown>(path: string, opts: CompanionOptions = {}): Promise<CompanionReply<T>> {
  const res = await companionFetch(path, opts);
  const text = await res.text().catch((err) => {
    throw new CompanionUnreachable(err);
  });
  let body: T;
  try {
    body = JSON.parse(text) as T;
  } catch (err) {
    throw new CompanionUnreachable(err);
  }
  return { ok: res.ok, status: res.status, body };
}

/** JSON body of a successful call; any failure is thrown as an Error carrying the failure text. */
export async function companionJson<T = unknown>(path: string, opts: CompanionOptions = {}): Promise<T> {
  const res = await companionFetch(path, opts);
  const text = await res.text();
  let body: unknown = null;
  try {
    body = text ? JSON.parse(text) : null;
  } catch {
    if (res.ok) throw new Error(`HTTP error ${res.status}`);
  }
  if (!res.ok) throw new Error(companionErrorText(res.status, body));
  return body as T;
}

// Account screens: no session header.
export const accountApi = {
  login: (email: string, password: string) =>
    companionCall<{ token?: string; user?: { role?: string }; error?: string }>('/api/login', {
      body: { email, password },
      withSession: false,
    }),
  register: (fields: { email: string; password: string; firstName: string; lastName: string; pseudonym: string }) =>
    companionCall<{ error?: string }>('/api/register', {
      body: {
        email: fields.email,
        password: fields.password,
        firstName: fields.firstName,
        lastName: fields.lastName,
        pseudonym: fields.pseudonym,
      },
      withSession: false,
    }),
  verifyEmail: (email: string, code: string) =>
    companionCall<{ error?: string }>('/api/verify-email', { body: { email, code }, withSession: false }),
  forgotPassword: (email: string) =>
    companionCall<{ message?: string; error?: string }>('/api/forgot-password', { body: { email }, withSession: false }),
  resetPassword: (email: string, code: string, newPassword: string) =>
    companionCall<{ error?: string }>('/api/reset-password', {
      body: { email, code, newPassword },
      withSession: false,
    }),
};
