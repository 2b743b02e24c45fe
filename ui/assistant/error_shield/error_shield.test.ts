// The check after a save, against the scripted model server.
import { describe, expect, it } from 'vitest';
import { record, STORED_KEY, useModelServer } from '../providers/test_support';
import { createErrorShield } from './error_shield';

const server = useModelServer();
const ollama = () => record('ollama', server().url, 'llama3', '');
const openai = () => record('openai', server().url, 'gpt-4o-mini');

const code = (length: number) => 'x'.repeat(length);
const FLAWED = 'function pagar(total) { if (total = 0) return; cobrar(total); registrar(total); }';
const answer = (content: string) => server().script('ollama.generate', { content });

describe('Error Shield', () => {
  it.each([
    { text: code(49), asked: false },
    { text: ' '.repeat(80), asked: false },
    { text: code(50), asked: true },
  ])('a saved text of $text.length characters asks the model: $asked', async ({ text, asked }) => {
    await createErrorShield({ record: ollama }).check('/p/a.ts', text);
    expect(server().requests('ollama.generate')).toHaveLength(asked ? 1 : 0);
  });

  it('sends the check prompt with the first 3000 characters, as the call site says', async () => {
    const text = `${FLAWED}\n${'y'.repeat(4000)}`;
    await createErrorShield({ record: openai }).check('/p/src/pago.js', text);

    const [request] = server().requests('openai.chat');
    expect(request.headers.authorization).toBe(`Bearer ${STORED_KEY}`);
    expect(request.body).toMatchObject({ model: 'gpt-4o-mini', max_tokens: 200, temperature: 0.1 });
    expect(request.body.messages).toEqual([
      {
        role: 'user',
        content:
          'Analiza este código buscando SOLO bugs críticos de lógica, race conditions, o vulnerabilidades de seguridad (NO errores de estilo ni sintaxis). Si hay problemas, responde con un JSON: [{"severity":"critical|warning","message":"descripción breve"}]. Si no hay problemas serios responde exactamente: []\n' +
          '\n' +
          'Archivo: pago.js\n' +
          '```\n' +
          `${text.slice(0, 3000)}\n` +
          '```',
      },
    ]);
  });

  it.each([
    { name: 'an empty list', reply: { content: '[]' }, shown: [] },
    { name: 'an answer without a list', reply: { content: 'Todo bien.' }, shown: [] },
    { name: 'a broken list', reply: { content: '[{"severity": "critical", ' + ']' }, shown: [] },
    { name: 'a failed request', reply: { status: 500, error: 'boom' }, shown: [] },
    {
      name: 'a list with prose around it',
      reply: { content: 'Encontré esto:\n```json\n[{"severity":"critical","message":"Asignación en lugar de comparación"}]\n```\nRevísalo.' },
      shown: [{ severity: 'critical', message: 'Asignación en lugar de comparación' }],
    },
  ])('$name', async ({ reply, shown }) => {
    server().script('ollama.generate', reply);
    const shield = createErrorShield({ record: ollama });
    await shield.check('/p/pago.js', FLAWED);
    expect(shield.store.get()).toEqual({ issues: shown, shown: shown.length > 0 });
  });

  it('hides the findings after the delay, or at once when closed', async () => {
    answer('[{"severity":"warning","message":"Condición de carrera"}]');
    const shield = createErrorShield({ record: ollama, hideAfterMs: 60 });
    await shield.check('/p/pago.js', FLAWED);
    expect(shield.store.get().shown).toBe(true);
    await new Promise((resolve) => setTimeout(resolve, 120));
    expect(shield.store.get()).toEqual({ issues: [], shown: false });

    answer('[{"severity":"warning","message":"Condición de carrera"}]');
    const closed = createErrorShield({ record: ollama });
    await closed.check('/p/pago.js', FLAWED);
    closed.dismiss();
    expect(closed.store.get().shown).toBe(false);
    closed.dispose();
  });

  // The first check answers last: its findings are about a text that is no longer on disk.
  const OLD_FINDING = '[{"severity":"critical","message":"Asignación en lugar de comparación"}]';
  it.each([
    { name: 'a clean newer text', newer: `${FLAWED} // v2`, answer: '[]', shown: [] },
    {
      name: 'a newer text with its own finding',
      newer: `${FLAWED} // v2`,
      answer: '[{"severity":"warning","message":"Fuga de memoria"}]',
      shown: [{ severity: 'warning', message: 'Fuga de memoria' }],
    },
    { name: 'a newer text too short to check', newer: code(20), answer: null, shown: [] },
  ])('a slow answer for an older save never shows: $name', async ({ newer, answer, shown }) => {
    server().script('ollama.generate', { delayMs: 300, content: OLD_FINDING }, ...(answer === null ? [] : [{ content: answer }]));
    const shield = createErrorShield({ record: ollama });
    const first = shield.check('/p/pago.js', FLAWED);
    await shield.check('/p/pago.js', newer);
    await first;

    expect(server().requests('ollama.generate')).toHaveLength(answer === null ? 1 : 2);
    expect(shield.store.get()).toEqual({ issues: shown, shown: shown.length > 0 });
    shield.dispose();
  });

  it('a new save takes down findings about the text before it', async () => {
    server().script('ollama.generate', { content: '[{"severity":"critical","message":"Inyección SQL"}]' }, { delayMs: 100, content: '[]' });
    const shield = createErrorShield({ record: ollama });
    await shield.check('/p/db.js', FLAWED);
    expect(shield.store.get().shown).toBe(true);
    const again = shield.check('/p/db.js', `${FLAWED} // v2`);
    expect(shield.store.get().shown).toBe(false);
    await again;
    shield.dispose();
  });
});
