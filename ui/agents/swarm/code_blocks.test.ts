import { describe, expect, it } from 'vitest';
import { codeBlocks, collectCode, hasCodeFence } from './code_blocks';

describe('collectCode', () => {
  it.each<[string, string[], string]>([
    ['one block without a tag', ['Listo:\n```\nconst a = 1;\n```\nfin'], 'const a = 1;'],
    ['a lower-case tag is not part of the body', ['```ts\nlet x: number;\n```'], 'let x: number;'],
    ['two blocks in two messages, a blank line between', ['```js\nf();\n```', 'y\n```py\nprint(1)\n```'], 'f();\n\nprint(1)'],
    ['two blocks in one message', ['```\na\n```\ntexto\n```\nb\n```'], 'a\n\nb'],
    ['a message without a closing fence contributes nothing', ['```js\nsin cerrar', '```py\nok()\n```'], 'ok()'],
    ['an opening fence needs its line break', ['usa ```inline``` aquí'], ''],
    ['an upper-case tag is not a tag', ['```JS\nx\n```'], ''],
    ['no fence at all', ['hola', 'mundo'], ''],
    ['blocks of blanks are no code', ['```\n   \n```'], ''],
    ['carriage returns are read as line breaks', ['```ts\r\nconst b = 2;\r\n```'], 'const b = 2;'],
  ])('%s', (_name, messages, expected) => {
    expect(collectCode(messages)).toBe(expected);
  });

  it('keeps each block language for naming a new file', () => {
    expect(codeBlocks(['```tsx\n<A/>\n```', '```\nz\n```']).map((b) => b.language)).toEqual(['tsx', '']);
  });

  it('the banner shows for any fence, even one that yields no code', () => {
    expect(hasCodeFence(['a', 'b ``` c'])).toBe(true);
    expect(hasCodeFence(['``', 'sin código'])).toBe(false);
  });
});
