import { colourCss, parseAnsiLine, PLAIN, type AnsiStyle } from './ansi';

type Seg = [string, AnsiStyle];
const segs = (line: string, start: AnsiStyle = PLAIN): Seg[] =>
  parseAnsiLine(line, start).segments.map((s) => [s.text, s.style]);

describe('parseAnsiLine', () => {
  it.each<[string, string, Seg[]]>([
    ['plain text', 'hello world', [['hello world', {}]]],
    ['colour and default foreground', '\x1b[32m✔\x1b[39m done', [['✔', { fg: 2 }], [' done', {}]]],
    ['bold red, then reset', '\x1b[1;31merror\x1b[0m: x', [['error', { bold: true, fg: 1 }], [': x', {}]]],
    ['empty SGR is a reset', '\x1b[4mu\x1b[mv', [['u', { underline: true }], ['v', {}]]],
    ['bright colours', '\x1b[91;102mwarn', [['warn', { fg: 9, bg: 10 }]]],
    ['background and default background', '\x1b[44mA\x1b[49mB', [['A', { bg: 4 }], ['B', {}]]],
    ['dim and italic, ended by 22 and 23', '\x1b[2;3mx\x1b[22;23my', [['x', { dim: true, italic: true }], ['y', {}]]],
    ['256 colours', '\x1b[38;5;208mo\x1b[48;5;17mb', [['o', { fg: 208 }], ['b', { fg: 208, bg: 17 }]]],
    ['truecolour', '\x1b[38;2;255;128;0morange', [['orange', { fg: '#ff8000' }]]],
    ['codes after a truecolour still apply', '\x1b[38;2;1;2;3;1mx', [['x', { fg: '#010203', bold: true }]]],
    ['OSC title ended by BEL', '\x1b]0;title\x07text', [['text', {}]]],
    ['OSC link ended by ST', '\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\', [['link', {}]]],
    ['cursor moves and erase line', '\x1b[2K\x1b[1Gdone\x1b[?25h', [['done', {}]]],
    ['charset and keypad escapes', '\x1b(Bok\x1b=', [['ok', {}]]],
    ['lone escapes', 'a\x1b\x1b[31mb\x1b', [['a', {}], ['b', { fg: 1 }]]],
    ['an escape cut off at the end of the line', 'x\x1b[3', [['x', {}]]],
    ['progress redrawn with carriage returns', '50%\r100%', [['100%', {}]]],
    ['a trailing carriage return is ignored', 'done\r', [['done', {}]]],
    ['erase after the last carriage return empties it', 'abc\r\x1b[K', []],
    ['a colour before a carriage return survives it', '\x1b[33m10%\r90%', [['90%', { fg: 3 }]]],
    ['other control bytes are dropped, tabs stay', 'a\x07\x08b\tc', [['ab\tc', {}]]],
  ])('%s', (_name, line, expected) => {
    expect(segs(line)).toEqual(expected);
  });

  it('carries the style over to the next line until a reset', () => {
    const first = parseAnsiLine('\x1b[31mred starts');
    const second = parseAnsiLine('still red\x1b[0m plain', first.end);
    expect(second.segments.map((s) => [s.text, s.style])).toEqual([
      ['still red', { fg: 1 }],
      [' plain', {}],
    ]);
    expect(second.end).toEqual({});
  });

  it('never lets an escape byte through', () => {
    const noisy = '\x1b[1m\x1b]0;t\x07\x1b[0K\x1b7x\x1b8\x1b[38;5;1m\x1b[?1049h\x1b\x1b[';
    const text = parseAnsiLine(noisy).segments.map((s) => s.text).join('');
    expect(text).toBe('x');
  });

  it.each<[number, number, string, number]>([
    // [max, line length, kept text length, more]
    [10, 25, 'a'.repeat(10), 15],
    [10, 10, 'a'.repeat(10), 0],
  ])('keeps at most %i visible characters and counts the rest', (max, length, kept, more) => {
    const parsed = parseAnsiLine('\x1b[32m' + 'a'.repeat(length), PLAIN, max);
    expect(parsed.segments.map((s) => s.text).join('')).toBe(kept);
    expect(parsed.more).toBe(more);
  });

  it('does not cut an emoji in half at the limit', () => {
    const parsed = parseAnsiLine('ab🦙cd', PLAIN, 3);
    expect(parsed.segments[0].text).toBe('ab');
    expect(parsed.more).toBe(4);
  });
});

describe('colourCss', () => {
  it.each<[number | string, string]>([
    [1, 'var(--kelt-term-c1)'],
    [15, 'var(--kelt-term-c15)'],
    [16, '#000000'],
    [196, '#ff0000'],
    [208, '#ff8700'],
    [232, '#080808'],
    [255, '#eeeeee'],
    ['#123456', '#123456'],
  ])('%s → %s', (colour, css) => {
    expect(colourCss(colour)).toBe(css);
  });
});
