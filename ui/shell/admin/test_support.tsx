// Test helpers: a stand-in for the companion behind fetch, and the dashboard's parts in a router.
import type { ReactNode } from 'react';
import { vi } from 'vitest';
import { companionBaseUrl } from '../../lib/companion';
import { renderRoutes } from '../test_router';

/** An answer: status and JSON body, "unreachable" for a failed connection, or one made from the request body. */
type Answer = [number, unknown] | 'unreachable';
export type Routes = Record<string, Answer | ((body: unknown) => Answer)>;

export interface Call {
  method: string;
  path: string;
  body: unknown;
}

/** Answers "METHOD /path?query" from `routes` (404 for anything else) and records every call. */
export function fakeCompanion(routes: Routes) {
  const calls: Call[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const path = url.slice(companionBaseUrl().length);
      const method = init.method ?? 'GET';
      const body = typeof init.body === 'string' ? JSON.parse(init.body) : undefined;
      calls.push({ method, path, body });
      const route = routes[`${method} ${path}`];
      const answer = typeof route === 'function' ? route(body) : (route ?? [404, { error: `no route ${method} ${path}` }]);
      if (answer === 'unreachable') throw new TypeError('Failed to fetch');
      return new Response(JSON.stringify(answer[1]), { status: answer[0], headers: { 'Content-Type': 'application/json' } });
    }),
  );
  return { calls, puts: () => calls.filter((c) => c.method === 'PUT') };
}

/** The element on "/ceo", with the places its buttons lead to. */
export function renderAdmin(element: ReactNode) {
  localStorage.setItem('kelt_token', 'ceo-token');
  localStorage.setItem('kelt_role', 'CEO');
  return renderRoutes(['/ceo'], [
    { path: '/ceo', element },
    { path: '/app', element: <p>Workspace page</p> },
    { path: '/login', element: <p>Login page</p> },
  ]);
}

const NO_KEY = { keySet: false, keyTail: '' };

export const SAVED_SETTINGS = {
  defaultProvider: { provider: 'ollama', baseUrl: 'http://127.0.0.1:11434', model: 'llama3', keySet: true, keyTail: '••••wxyz' },
  providerKeys: { openrouter: NO_KEY, groq: { keySet: true, keyTail: '••••abcd' }, gemini: NO_KEY, anthropic: NO_KEY, openai: NO_KEY },
  webSearchUrl: 'https://search.example/api',
};

export function user(id: number, email: string, role: string, lastLoginAt: string | null = '2026-12-16T16:37:44.123Z') {
  return {
    _id: String(id),
    email,
    role,
    verified: true,
    firstName: 'Ada',
    lastName: 'Lovelace',
    pseudonym: 'ada',
    createdAt: '2026-12-01T09:00:00.000Z',
    lastLoginAt,
  };
}
