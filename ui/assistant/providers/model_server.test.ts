// The scripted model server's origin rules, which browser suites rely on to catch origin
// problems the way the real local servers would.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { start, type ModelServer } from '../../../tests/fixtures/model-server/server.mjs';

let server: ModelServer;
beforeAll(async () => {
  server = await start({ port: 0 });
});
afterAll(() => server.close());

async function tags(origin: string, preflight = false) {
  const headers: Record<string, string> = { Origin: origin };
  if (preflight) headers['Access-Control-Request-Method'] = 'POST';
  const res = await fetch(`${server.url}/api/tags`, { method: preflight ? 'OPTIONS' : 'GET', headers });
  return { status: res.status, allow: res.headers.get('access-control-allow-origin') };
}

describe('model server origins', () => {
  it.each([
    ['app://localhost', true],
    ['http://127.0.0.1:5173', true],
    ['http://localhost', true],
    ['https://0.0.0.0:8443', true],
    ['tauri://localhost', true],
    ['vscode-webview://abc', true],
    ['http://192.168.1.20:1420', false],
    ['https://evil.example', false],
    ['null', false],
  ])('Ollama rules for %s', async (origin, allowed) => {
    server.setCors('ollama');
    for (const preflight of [false, true]) {
      const answer = await tags(origin, preflight);
      if (allowed) expect(answer).toEqual({ status: preflight ? 204 : 200, allow: origin });
      else expect(answer).toEqual({ status: 403, allow: null });
    }
  });

  it('LM Studio with CORS off serves the request without allowing the origin; on allows any', async () => {
    server.setCors('off');
    expect(await tags('app://localhost')).toEqual({ status: 200, allow: null });
    server.setCors('on');
    expect(await tags('app://localhost')).toEqual({ status: 200, allow: '*' });
  });
});
