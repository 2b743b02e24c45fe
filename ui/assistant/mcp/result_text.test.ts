import { describe, expect, it } from 'vitest';
import { toolResultText } from './result_text';

describe('tool result text', () => {
  it.each([
    [{ content: [{ type: 'text', text: 'uno' }, { type: 'text', text: 'dos' }] }, 'uno\ndos'],
    [{ content: [{ type: 'image', data: 'AAAA', mimeType: 'image/png' }] }, '[Imagen image/png de 3 bytes: no se incluye en el texto]'],
    [{ content: [{ type: 'resource', resource: { uri: 'file:///a', text: 'cuerpo' } }] }, 'cuerpo'],
    [{ content: [{ type: 'resource_link', uri: 'file:///b', name: 'b' }] }, '[Recurso b file:///b]'],
    [{ content: [], structuredContent: { n: 1 } }, '{\n  "n": 1\n}'],
    [{ content: [{ type: 'text', text: 'no existe' }], isError: true }, 'Error: no existe'],
    [{}, ''],
  ])('%j reads as %j', (result, text) => {
    expect(toolResultText(result)).toBe(text);
  });

  it('cuts a long result with a note', () => {
    expect(toolResultText({ content: [{ type: 'text', text: 'x'.repeat(30) }] }, 10)).toBe(
      'xxxxxxxxxx\n… (resultado recortado: 30 caracteres en total)',
    );
  });
});
