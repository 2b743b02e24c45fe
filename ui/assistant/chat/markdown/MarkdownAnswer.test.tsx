import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { tags } from '@lezer/highlight';
import { syntaxColours } from '../../../workspace/editor/editor_look';
import { I18nProvider } from '../../../shell/i18n/I18nProvider';
import { MarkdownAnswer } from './MarkdownAnswer';

const FORBIDDEN_ELEMENTS = 'script, iframe, frame, object, embed, form, input:not([type=checkbox]), style, link, meta, base, svg, math, details';
const ADDRESS_ATTRIBUTES = new Set(['href', 'src', 'action', 'formaction', 'xlink:href', 'srcset', 'poster', 'background']);
const ALLOWED_ADDRESS = /^(https?:|mailto:|data:image\/(png|jpeg|gif|webp)[;,])/i;

/** Everything in a rendered answer that could run script, navigate or load something unchecked. */
function hazards(root: Element): string[] {
  const found = [...root.querySelectorAll(FORBIDDEN_ELEMENTS)].map((el) => `<${el.tagName.toLowerCase()}>`);
  for (const el of root.querySelectorAll('*')) {
    for (const { name, value } of el.attributes) {
      if (/^on/i.test(name)) found.push(`${name} on <${el.tagName.toLowerCase()}>`);
      if (ADDRESS_ATTRIBUTES.has(name) && !ALLOWED_ADDRESS.test(value)) found.push(`${name}=${value}`);
    }
  }
  for (const img of root.querySelectorAll('img')) {
    const names = img.getAttributeNames().sort().join(',');
    if (names !== 'alt,src') found.push(`img attributes ${names}`);
  }
  return found;
}

function answer(
  text: string,
  props: { onInsertCode?: (code: string) => void; onOpenLink?: (url: string) => void; showPictures?: boolean } = {},
) {
  return render(<MarkdownAnswer text={text} {...props} />);
}

describe('the hazard check itself', () => {
  it.each([
    ['<script></script>', '<script>'],
    ['<img src="x" onerror="1">', 'onerror on <img>'],
    ['<a href="javascript:alert(1)">x</a>', 'href=javascript:alert(1)'],
    ['<img src="data:image/svg+xml,<svg/>" alt="">', 'src=data:image/svg+xml,<svg/>'],
    ['<img src="https://a.example/p.png" alt="" title="t">', 'img attributes alt,src,title'],
  ])('flags %s', (html, hazard) => {
    const root = document.createElement('div');
    root.innerHTML = html;
    expect(hazards(root)).toContain(hazard);
  });
});

describe('hostile answers do nothing', () => {
  it.each([
    '<script>alert(1)</script>',
    'before <script>alert(1)</script> after',
    '<img src=x onerror=alert(1)>',
    'text <img src=x onerror=alert(1)> text',
    '<img src="javascript:alert(1)" alt="x">',
    '<img src="https://a.example/p.png" onload="alert(1)" alt="x">',
    '<iframe src="https://evil.example"></iframe>',
    '<svg onload=alert(1)><circle/></svg>',
    '<style>body{display:none}</style>',
    '<form action="javascript:alert(1)"><button>go</button></form>',
    '<details open ontoggle=alert(1)>x</details>',
    '<a href="javascript:alert(1)">click</a>',
    '<a href="https://ok.example" onclick="alert(1)">click</a>',
    '[x](javascript:alert(1))',
    '[x](JaVaScRiPt:alert(1))',
    '[x](&#106;avascript:alert(1))',
    '[x](javascript&colon;alert(1))',
    '[x](<javascript:alert(1)>)',
    '<javascript:alert(1)>',
    '[x][r]\n\n[r]: javascript:alert(1)',
    '[x](vbscript:msgbox(1))',
    '[x](file:///etc/passwd)',
    '[x](data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==)',
    '![x](javascript:alert(1))',
    '![x](data:image/svg+xml;base64,PHN2ZyBvbmxvYWQ9YWxlcnQoMSk+)',
    '<img src="data:image/svg+xml,<svg onload=alert(1)>">',
    '![x](http://plain.example/p.png)',
    '&lt;script&gt;alert(1)&lt;/script&gt;',
    '&#60;img src=x onerror=alert(1)&#62;',
    '&#x3C;iframe src=https://evil.example&#x3E;',
    '````\n```\n<script>alert(1)</script>\n```\n',
    '```\n<img src=x onerror=alert(1)>\n\n[x](javascript:alert(1))',
    '> ```js\n> <iframe>\n\n- ```\n  <script>alert(1)</script>',
    '| a |\n|---|\n| <img src=x onerror=alert(1)> [x](javascript:alert(1)) |',
    '- [x] <script>alert(1)</script>',
  ])('%s', (text) => {
    // In an image answer, the one place pictures load at all.
    const { container } = answer(text, { showPictures: true });
    expect(hazards(container)).toEqual([]);
    expect(document.querySelectorAll('script, iframe')).toHaveLength(0);
  });
});

describe('raw HTML and character references show as the text they stand for', () => {
  it.each([
    ['<b>bold</b> <i>x</i>', '<b>bold</b> <i>x</i>', 'b, i'],
    ['<div onclick="x()">hi</div>', '<div onclick="x()">hi</div>', 'div:not([class])'],
    ['&lt;b&gt;no&lt;/b&gt;', '<b>no</b>', 'b'],
    ['&amp;lt;kept&amp;gt;', '&lt;kept&gt;', ''],
    ['a &copy; b &unknown; c', 'a © b &unknown; c', ''],
    ['[plain](javascript:alert(1))', 'plain', 'a'],
  ])('%s', (text, shown, absent) => {
    const { container } = answer(text);
    expect(container.textContent).toContain(shown);
    if (absent) expect(container.querySelector(`.kelt-md ${absent}`)).toBeNull();
  });
});

describe('long answers', () => {
  it('show their opening at once and every later block, in order, soon after', async () => {
    const paragraphs = Array.from({ length: 400 }, (_, n) => `Párrafo **${n}** con texto de relleno.`);
    const { container } = answer(paragraphs.join('\n\n'));
    expect(container.querySelectorAll('p').length).toBeGreaterThan(0);
    expect(container.querySelectorAll('p').length).toBeLessThan(400);
    await screen.findByText('399', undefined, { timeout: 10_000 }); // slices follow one another; a loaded machine takes longer
    expect([...container.querySelectorAll('p')].map((p) => p.textContent)).toEqual(paragraphs.map((p) => p.replaceAll('**', '')));
  });
});

describe('links', () => {
  it.each([
    ['[docs](https://docs.example/a?b=1)', 'docs', 'https://docs.example/a?b=1'],
    ['see https://plain.example/x.', 'https://plain.example/x', 'https://plain.example/x'],
    ['go to www.example.com now', 'www.example.com', 'http://www.example.com/'],
    ['[mail](mailto:ana@example.com)', 'mail', 'mailto:ana@example.com'],
    ['[amp](https://a.example/?x=1&amp;y=2)', 'amp', 'https://a.example/?x=1&y=2'],
  ])('%s goes to the host, not the page', (text, label, url) => {
    const onOpenLink = vi.fn();
    answer(text, { onOpenLink });
    const link = screen.getByRole('link', { name: label });
    expect(fireEvent.click(link)).toBe(false);
    expect(onOpenLink).toHaveBeenCalledWith(url);
  });

  it('a click reaches the callback of the latest render', () => {
    const first = vi.fn();
    const latest = vi.fn();
    const { rerender } = answer('[a](https://a.example/)', { onOpenLink: first });
    rerender(<MarkdownAnswer text="[a](https://a.example/)" onOpenLink={latest} />);
    fireEvent.click(screen.getByRole('link', { name: 'a' }));
    expect(first).not.toHaveBeenCalled();
    expect(latest).toHaveBeenCalledWith('https://a.example/');
  });
});

describe('pictures', () => {
  const PNG = 'data:image/png;base64,iVBORw0KGgo=';
  it.each([
    ['![a cat](https://img.example/cat.png)', 'a cat', 'https://img.example/cat.png'],
    [`![dot](${PNG})`, 'dot', PNG],
    ['<img src="https://img.example/cat.webp" alt="cat" onerror="alert(1)" style="x" width="9">', 'cat', 'https://img.example/cat.webp'],
    [`Here it is: <img src='${PNG}' alt="dot" onload=alert(1)>`, 'dot', PNG],
  ])('%s shows with only its address and description in an image answer, and as its description elsewhere', (text, alt, src) => {
    const { container, unmount } = answer(text, { showPictures: true });
    const img = screen.getByRole('img', { name: alt });
    expect(img.getAttribute('src')).toBe(src);
    expect(hazards(container)).toEqual([]);
    unmount();

    const plain = answer(text);
    expect(plain.container.querySelector('img')).toBeNull();
    expect(plain.container.textContent).toContain(alt);
  });
});

describe('GitHub-flavoured Markdown', () => {
  it('a table keeps its header, cells and alignment', () => {
    answer('| name | n |\n|:-----|--:|\n| **a** | 1 |\n| ~~b~~ | 2 |');
    const table = screen.getByRole('table');
    expect(within(table).getAllByRole('columnheader').map((th) => th.textContent)).toEqual(['name', 'n']);
    const rows = within(table).getAllByRole('row').slice(1);
    expect(rows.map((row) => within(row).getAllByRole('cell').map((td) => td.textContent))).toEqual([['a', '1'], ['b', '2']]);
    expect(within(rows[0]).getByText('a').tagName).toBe('STRONG');
    expect(within(rows[1]).getByText('b').tagName).toBe('DEL');
    expect(within(rows[0]).getAllByRole('cell')[1]).toHaveStyle({ textAlign: 'right' });
  });

  it.each([
    ['tight', '- [x] done\n- [ ] todo'],
    ['loose', '- [x] done\n\n- [ ] todo'],
  ])('a %s task list shows read-only ticks', (_, text) => {
    answer(text);
    const boxes = screen.getAllByRole('checkbox');
    expect(boxes.map((box) => (box as HTMLInputElement).checked)).toEqual([true, false]);
    boxes.forEach((box) => expect(box).toBeDisabled());
    expect(screen.getAllByRole('listitem').map((li) => li.textContent)).toEqual(['done', 'todo']);
  });
});

describe('code blocks', () => {
  const keywordClass = syntaxColours.style([tags.keyword]);

  it('a block takes the editor classes and keeps them on every render while it grows', async () => {
    const { rerender } = answer('```ts\nconst answer = 42;\n```');
    expect(await screen.findByText('const')).toHaveClass(keywordClass!);
    rerender(<MarkdownAnswer text={'```ts\nconst answer = 42;\nlet more'} />);
    expect(screen.getByText('let')).toHaveClass(keywordClass!);
    expect(screen.getByRole('figure').querySelector('code')!.textContent).toBe('const answer = 42;\nlet more');
  });

  it('a language the editor loads later is coloured once its grammar arrives', async () => {
    answer('```python\ndef greet():\n    return 1\n```');
    expect(await screen.findByText('def')).toHaveClass(keywordClass!);
    expect(screen.getByRole('figure').querySelector('code')!.textContent).toBe('def greet():\n    return 1');
  });

  it.each(['brainfuck', ''])('a language the editor lacks (%j) stays plain and intact', (lang) => {
    answer(`\`\`\`${lang}\nconst <b>x</b> = 1;\n\`\`\``);
    const code = screen.getByRole('figure').querySelector('code')!;
    expect(code.children).toHaveLength(0);
    expect(code.textContent).toBe('const <b>x</b> = 1;');
  });

  it('each block copies and inserts its own code, by mouse and keyboard', async () => {
    const user = userEvent.setup();
    const onInsertCode = vi.fn();
    answer('```js\nfirst()\n```\n\ntext\n\n```text\nSELECT 2;\n```', { onInsertCode });
    const [first, second] = screen.getAllByRole('figure');

    await user.click(within(second).getByRole('button', { name: 'Copiar' }));
    expect(await navigator.clipboard.readText()).toBe('SELECT 2;');
    expect(within(second).getByRole('status')).toHaveTextContent('Copiado');

    await user.click(within(first).getByRole('button', { name: 'Insertar en el cursor' }));
    expect(onInsertCode).toHaveBeenLastCalledWith('first()');

    within(second).getByRole('button', { name: 'Copiar' }).focus();
    await user.tab();
    expect(within(second).getByRole('button', { name: 'Insertar en el cursor' })).toHaveFocus();
    await user.keyboard('{Enter}');
    expect(onInsertCode).toHaveBeenLastCalledWith('SELECT 2;');
  });

  it('speaks English when the interface does, and offers no insert without a place to insert', () => {
    render(
      <I18nProvider initialLanguage="en-US">
        <MarkdownAnswer text={'```\nx\n```'} />
      </I18nProvider>,
    );
    expect(screen.getByRole('button', { name: 'Copy' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /insert/i })).toBeNull();
  });
});
