import { describe, expect, it } from 'vitest';
import { htmlBlocks, newestAnswerHtml } from './html_blocks';

describe('HTML blocks', () => {
  it.each([
    ['one block, trimmed', 'Mira:\n```html\n<h1>Hola</h1>\n```\nfin', ['<h1>Hola</h1>']],
    ['any case, two blocks', '```HTML\n<p>a</p>```\n```Html <p>b</p> ```', ['<p>a</p>', '<p>b</p>']],
    ['other languages and an unclosed block are not HTML', '```css\nb{}\n```\n```html\n<p>sin cierre', []],
  ])('%s', (_case, text, blocks) => {
    expect(htmlBlocks(text)).toEqual(blocks);
  });

  it('takes the newest answer only', () => {
    const older = { role: 'ai' as const, text: '```html\n<p>vieja</p>\n```' };
    expect(newestAnswerHtml([older, { role: 'user', text: '```html<p>usuario</p>```' }])).toBe('<p>vieja</p>');
    expect(newestAnswerHtml([older, { role: 'ai', text: 'sin html' }])).toBeNull();
  });
});
