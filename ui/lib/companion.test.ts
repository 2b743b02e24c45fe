import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  accountApi,
  answerText,
  companionBaseUrl,
  companionCall,
  companionErrorText,
  companionJson,
  CompanionUnreachable,
  DEFAULT_COMPANION_URL,
  setCompanionBaseUrl,
} from './companion';

describe('companionErrorText', () => {
  it.each([
    [400, { error: 'Código incorrecto.' }, 'Código incorrecto.'],
    [502, { error: { message: 'quota exceeded', type: 'x' } }, 'quota exceeded'],
    [500, { error: '' }, 'HTTP error 500'],
    [404, { message: 'not here' }, 'HTTP error 404'],
    [401, null, 'HTTP error 401'],
    [503, 'busy', 'HTTP error 503'],
    [500, { error: { code: 7 } }, 'HTTP error 500'],
  ])('%i %j -> %s', (status, body, text) => {
    expect(companionErrorText(status, body)).toBe(text);
  });
});

describe('answerText', () => {
  it.each([
    [{ message: 'Protocolo enviado.' }, 'Protocolo enviado.'],
    [{ message: '' }, undefined],
    [{ message: 7 }, undefined],
    [{ error: 'x' }, undefined],
    ['message', undefined],
    [null, undefined],
  ])('%j -> %s', (body, text) => {
    expect(answerText(body, 'message')).toBe(text);
  });
});

describe('companion requests', () => {
  // A small real HTTP service: echoes what it received, or answers as the path asks.
  let server: http.Server;
  let base: string;
  beforeAll(async () => {
    server = http.createServer((req, res) => {
      let body = '';
      req.on('data', (d) => (body += d));
      req.on('end', () => {
        if (req.url === '/not-json') {
          res.writeHead(200, { 'Content-Type': 'text/html' }).end('<html>proxy</html>');
        } else if (req.url === '/refuse') {
          res.writeHead(409, { 'Content-Type': 'application/json' }).end('{"error":"Ya existe."}');
        } else if (req.url === '/refuse-bare') {
          res.writeHead(500).end('');
        } else {
          res.writeHead(200, { 'Content-Type': 'application/json' });
          res.end(JSON.stringify({ method: req.method, url: req.url, auth: req.headers.authorization ?? null, body }));
        }
      });
    });
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
    setCompanionBaseUrl(base + '/');
  });
  afterAll(() => {
    setCompanionBaseUrl(null);
    server.close();
  });

  type Echo = { method: string; url: string; auth: string | null; body: string };

  it('sends the session token found by the session lookup', async () => {
    sessionStorage.setItem('kelt_token', 'window-token');
    expect((await companionJson<Echo>('/api/chats')).auth).toBe('Bearer window-token');
    localStorage.setItem('kelt_token', 'persistent-token');
    expect((await companionJson<Echo>('/api/chats')).auth).toBe('Bearer persistent-token');
  });

  it('sends no header without a session, and none from the account screens', async () => {
    expect((await companionJson<Echo>('/api/memory')).auth).toBeNull();
    localStorage.setItem('kelt_token', 'persistent-token');
    const reply = await accountApi.login('a+b@c.d', 'pw');
    expect(reply.body).toMatchObject({ method: 'POST', url: '/api/login', auth: null });
    expect(JSON.parse((reply.body as unknown as Echo).body)).toEqual({ email: 'a+b@c.d', password: 'pw' });
  });

  it('sends the registration fields in their order', async () => {
    const reply = await accountApi.register({ pseudonym: 'p', lastName: 'l', firstName: 'f', password: 'x', email: 'e' });
    expect((reply.body as unknown as Echo).body).toBe('{"email":"e","password":"x","firstName":"f","lastName":"l","pseudonym":"p"}');
  });

  it('reports refusals with the failure text', async () => {
    await expect(companionJson('/refuse')).rejects.toThrow('Ya existe.');
    await expect(companionJson('/refuse-bare')).rejects.toThrow('HTTP error 500');
    expect(await companionCall('/refuse')).toEqual({ ok: false, status: 409, body: { error: 'Ya existe.' } });
  });

  it('treats an answer that is not JSON, or no answer at all, as unreachable', async () => {
    await expect(companionCall('/not-json')).rejects.toBeInstanceOf(CompanionUnreachable);
    setCompanionBaseUrl('http://127.0.0.1:1');
    try {
      await expect(companionCall('/api/login')).rejects.toBeInstanceOf(CompanionUnreachable);
    } finally {
      setCompanionBaseUrl(base);
    }
  });
});

describe('companionBaseUrl', () => {
  it('defaults to the loopback service and honours the entry page setting', () => {
    expect(companionBaseUrl()).toBe(DEFAULT_COMPANION_URL);
    const meta = document.createElement('meta');
    meta.name = 'kelt-companion-url';
    meta.content = 'http://127.0.0.1:4555/';
    document.head.append(meta);
    try {
      expect(companionBaseUrl()).toBe('http://127.0.0.1:4555');
      // The host's own setting wins over the page's.
      window.__KELT_HOST__ = { mode: 'served', companionUrl: 'http://10.0.0.5:3001/', invoke: async () => null, onEvent: () => () => {} };
      expect(companionBaseUrl()).toBe('http://10.0.0.5:3001');
    } finally {
      meta.remove();
      delete window.__KELT_HOST__;
    }
  });
});
