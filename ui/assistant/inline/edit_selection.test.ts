import { describe, expect, it } from 'vitest';
import { useModelServer } from '../providers/test_support';
import { EDIT_SYSTEM_PROMPT, editUserPrompt, proposedText, runEditSelection } from './edit_selection';

const server = useModelServer();

describe('the proposal', () => {
  const original = 'const a = 1;\nconst b = 2;\n';
  it.each([
    ['a selection is replaced in place', 6, 7, 'x', 'const x = 1;\nconst b = 2;\n'],
    ['without a selection the answer is the whole file', 3, 3, 'nuevo', 'nuevo'],
  ])('%s', (_case, start, end, answer, expected) => {
    expect(proposedText({ path: '/p/a.ts', original, start, end }, answer)).toBe(expected);
  });

  it('streams into review proposals as the pieces arrive, ending with the whole answer', async () => {
    server().setModels('ollama', ['llama3']);
    server().script('ollama.chat', { content: ['let ', 'total', ' = 0;'] });
    const proposals: string[] = [];
    const original = 'function f() {\n  var total = 0;\n}\n';
    const start = original.indexOf('var');
    await runEditSelection({
      record: { provider: 'ollama', name: 'Ollama', baseUrl: server().url, model: 'llama3', apiKey: '' },
      target: { path: '/p/f.js', original, start, end: original.indexOf(';') + 1 },
      instruction: 'usa let',
      propose: (_path, _original, proposed) => proposals.push(proposed),
      schedule: (run) => run(),
    });
    expect(proposals.at(-1)).toBe('function f() {\n  let total = 0;\n}\n');
    const body = server().requests('ollama.chat')[0].body as { messages: { role: string; content: string }[]; options: { temperature: number } };
    expect(body.messages).toEqual([
      { role: 'system', content: EDIT_SYSTEM_PROMPT },
      { role: 'user', content: editUserPrompt('var total = 0;', 'usa let') },
    ]);
    expect(body.options.temperature).toBe(0.1);
    expect(original.slice(start)).toMatch(/^var/);
  });
});

it('the prompts read as written', () => {
  expect(EDIT_SYSTEM_PROMPT.split('\n')).toHaveLength(6);
  expect(EDIT_SYSTEM_PROMPT.split('\n')[3]).toBe('NO uses bloques de código con triple comilla invertida (```).');
  expect(editUserPrompt('x()', 'tipa')).toBe('Código Original:\nx()\n\nInstrucción:\ntipa\n\nCódigo Modificado:');
});
