import { lastHtmlBlock } from './preview';

describe('lastHtmlBlock', () => {
  it.each<[string, string, string | null]>([
    ['no block', 'Just words.', null],
    ['another language only', '```js\nalert(1)\n```', null],
    ['a fence without a language', '```\n<p>x</p>\n```', null],
    ['a word that only starts with html', '```html5\n<p>x</p>\n```', null],
    ['one block', 'Here:\n```html\n<h1>Hi</h1>\n```\nDone.', '<h1>Hi</h1>'],
    ['upper case', '```HTML\n<p>a</p>\n```', '<p>a</p>'],
    ['mixed case and an info string', '```Html title="page"\n<p>a</p>\n```', '<p>a</p>'],
    ['a space before the language', '``` html\n<p>a</p>\n```', '<p>a</p>'],
    ['the last of two', '```html\n<p>one</p>\n```\ntext\n```html\n<p>two</p>\n```', '<p>two</p>'],
    ['an html block before a css one', '```html\n<p>one</p>\n```\n```css\np{}\n```', '<p>one</p>'],
    ['several lines kept as they are', '```html\n<ul>\n  <li>a</li>\n</ul>\n```', '<ul>\n  <li>a</li>\n</ul>'],
    ['an empty block', '```html\n```', ''],
    ['CRLF line ends', '```html\r\n<b>x</b>\r\n```\r\n', '<b>x</b>'],
    ['a block left open', 'Start\n```html\n<div>\npartial', '<div>\npartial'],
    ['a longer fence holding backticks', '````html\n<pre>```</pre>\n```\n````', '<pre>```</pre>\n```'],
    ['an html fence shown inside a markdown block', '```md\n```html\n<p>no</p>\n```', null],
  ])('%s', (_name, text, expected) => {
    expect(lastHtmlBlock(text)).toBe(expected);
  });
});
