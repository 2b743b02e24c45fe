import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { setCompanionBaseUrl } from '../../lib/companion';
import { runSandbox, writeTargetFile } from './services';

// A companion stand-in on a real socket: it records each request and answers what a test set.
let answer: { status: number; body: unknown } = { status: 200, body: {} };
const received: { url: string; body: unknown; auth?: string }[] = [];
const server = http.createServer((req, res) => {
  let text = '';
  req.on('data', (d) => (text += d));
  req.on('end', () => {
    received.push({ url: req.url!, body: text ? JSON.parse(text) : null, auth: req.headers.authorization });
    res.writeHead(answer.status, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
    res.end(JSON.stringify(answer.body));
  });
});

beforeAll(async () => {
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  setCompanionBaseUrl(`http://127.0.0.1:${(server.address() as AddressInfo).port}`);
});
beforeEach(() => localStorage.setItem('kelt_token', 'tok-1'));
afterAll(() => {
  server.close();
  setCompanionBaseUrl(null);
});
afterEach(() => {
  received.length = 0;
  delete window.__KELT_HOST__;
});

function host(save: 'ok' | 'fails' | 'mock') {
  const saved: unknown[] = [];
  window.__KELT_HOST__ = {
    mode: save === 'mock' ? 'web' : 'served',
    isMock: save === 'mock' ? true : undefined,
    invoke: async (cmd, args) => {
      saved.push([cmd, args]);
      if (save === 'fails') throw 'Error escribiendo /p/a.py: sin permiso';
      return null;
    },
    onEvent: () => () => {},
  };
  return saved;
}

describe('writeTargetFile', () => {
  it.each([
    ['the native command writes it', 'ok', 1, 0],
    ['a failed native write falls back to the companion', 'fails', 1, 1],
    ['web mode goes to the companion alone', 'mock', 0, 1],
  ] as const)('%s', async (_name, mode, nativeCalls, companionCalls) => {
    const native = host(mode);
    answer = { status: 200, body: { success: true } };
    await writeTargetFile('/p/a.py', 'x = 1\n');
    expect(native).toHaveLength(nativeCalls);
    if (nativeCalls) expect(native[0]).toEqual(['save_file_content', { path: '/p/a.py', content: 'x = 1\n' }]);
    expect(received).toHaveLength(companionCalls);
    if (companionCalls) expect(received[0]).toEqual({ url: '/api/write-file', body: { path: '/p/a.py', content: 'x = 1\n' }, auth: 'Bearer tok-1' });
  });

  it('fails only when both writers fail, with the companion status and reason', async () => {
    host('fails');
    answer = { status: 403, body: { error: 'Ruta fuera de los proyectos permitidos' } };
    await expect(writeTargetFile('/etc/x', 'y')).rejects.toThrow('Fallback file writer failed: Forbidden (Ruta fuera de los proyectos permitidos)');
  });
});

describe('runSandbox', () => {
  it.each([
    [200, { success: true, output: 'OK' }, { success: true, output: 'OK' }],
    [200, { success: false, output: 'FAILED (failures=1)' }, { success: false, output: 'FAILED (failures=1)' }],
    [200, { output: 7 }, { success: false, output: '' }],
  ])('%i %j is a verdict', async (status, body, expected) => {
    answer = { status, body };
    const request = { command: 'pytest', useDocker: false, projectPath: '/p' };
    await expect(runSandbox(request)).resolves.toEqual(expected);
    expect(received[0]).toMatchObject({ url: '/api/execute-sandbox', body: request, auth: 'Bearer tok-1' });
  });

  it.each([
    [503, { error: 'Docker no está disponible' }, 'Docker no está disponible'],
    [500, {}, 'Error en el Sandbox de ejecución'],
  ])('%i %j is an exception', async (status, body, message) => {
    answer = { status, body };
    await expect(runSandbox({ command: 'pytest', useDocker: true, projectPath: '/p' })).rejects.toThrow(message);
  });
});
