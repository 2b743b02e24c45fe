// The review request as the provider receives it, and what the panel's state becomes.
import { describe, expect, it, vi } from 'vitest';
import type { Route } from '../../../tests/fixtures/model-server/server.mjs';
import { KEY_SENTINEL } from '../providers/keys';
import { record, STORED_KEY, useModelServer } from '../providers/test_support';
import { createCodeHealth } from './code_health_store';

const server = useModelServer();
const ollama = () => record('ollama', server().url, 'llama3', '');

function sentPrompt(route: Route): string {
  const [request] = server().requests(route);
  return request.body.messages?.[0]?.content ?? request.body.contents[0].parts[0].text;
}

describe('Code Health review', () => {
  it('sends the review prompt for the file as one user message', async () => {
    const health = createCodeHealth({ record: ollama });
    await health.analyse('/proyecto/src/util.ts', 'export const suma = (a, b) => a + b;');

    const [request] = server().requests('ollama.chat');
    expect(request.body).toEqual({ model: 'llama3', messages: [{ role: 'user', content: expect.any(String) }], stream: false });
    expect(sentPrompt('ollama.chat')).toBe(
      'Analiza este código como un Senior Engineer experto. Devuelve SOLO un JSON válido con este formato exacto (sin markdown ni explicaciones extras):\n' +
        '{"score": <número 0-100>, "issues": [{"severity": "<critical|warning|info>", "line": <número o null>, "message": "<descripción concisa>", "fix": "<solución en 1 línea>"}]}\n' +
        '\n' +
        'Archivo: util.ts\n' +
        'Código:\n' +
        '```\n' +
        'export const suma = (a, b) => a + b;\n' +
        '```',
    );
  });

  it('sends only the first 4000 characters of a 10,000-character file', async () => {
    const content = Array.from({ length: 10_000 }, (_, i) => String.fromCharCode(97 + (i % 26))).join('');
    await createCodeHealth({ record: ollama }).analyse('/p/big.js', content);

    const code = sentPrompt('ollama.chat').split('Código:\n```\n')[1];
    expect(code).toBe(`${content.slice(0, 4000)}\n\`\`\``);
  });

  type Sent = { headers: Record<string, unknown>; query: Record<string, string> };
  const cloud: { provider: string; model: string; route: Route; key: (r: Sent) => unknown }[] = [
    { provider: 'openai', model: 'gpt-4o-mini', route: 'openai.chat', key: (r) => r.headers.authorization },
    { provider: 'anthropic', model: 'claude-3-5-sonnet-20241022', route: 'anthropic.messages', key: (r) => r.headers['x-api-key'] },
    { provider: 'gemini', model: 'gemini-1.5-pro', route: 'gemini.generate', key: (r) => r.query.key },
  ];
  it.each(cloud)('$provider: the stored key goes out in place of the sentinel', async ({ provider, model, route, key }) => {
    server().script(route, { content: '{"score": 91, "issues": []}' });
    const health = createCodeHealth({ record: () => record(provider, server().url, model, KEY_SENTINEL) });
    await health.analyse('/p/a.ts', 'let x = 1;');

    expect(health.store.get().score).toBe(91);
    const [request] = server().requests(route);
    expect(String(key(request))).toContain(STORED_KEY);
    expect(JSON.stringify([request.headers, request.query, request.text])).not.toContain(KEY_SENTINEL);
  });

  it('asks nothing without a file or with blank content', async () => {
    const health = createCodeHealth({ record: ollama });
    await health.analyse(null, 'let x = 1;');
    await health.analyse('/p/a.ts', '  \n\t ');
    expect(server().requests('ollama.chat')).toHaveLength(0);
    expect(health.store.get().fileName).toBe('');
  });

  it.each([
    ['a failed request', { status: 500, error: 'boom' }],
    ['an answer whose braces hold no JSON', { content: 'Claro: {score: noventa}' }],
  ])('%s leaves the single "could not connect" issue and logs it', async (_name, reply) => {
    server().script('ollama.chat', reply);
    const log = vi.fn();
    const health = createCodeHealth({ record: ollama, log });
    await health.analyse('/p/a.ts', 'let x = 1;');

    expect(health.store.get()).toMatchObject({
      running: false,
      score: null,
      issues: [{ severity: 'info', line: null, message: 'No se pudo conectar con la IA para el análisis.' }],
    });
    expect(log).toHaveBeenCalledWith('CodeHealth error:', expect.anything());
  });
});
