import { parseAnswer } from './parse_answer';
import { splitSections } from './split_sections';

/** The block kinds of the answer parsed whole, for comparing with the sections parsed one by one. */
const kinds = (tokens: ReturnType<typeof parseAnswer>) => tokens.filter((t) => t.type !== 'space').map((t) => `${t.type}:${t.raw.trim()}`);

describe('splitSections', () => {
  it.each([
    ['paragraphs and headings', '# A\n\none\n\ntwo\n\n## B\n\nthree', 5],
    ['a fence holding blank lines and margin text', 'x\n\n````md\n# not a heading\n\nplain\n```\n\n~~~\nstill code\n````\n\nafter', 3],
    ['an unclosed fence keeps the rest', 'x\n\n~~~\n\ny\n\nz', 2],
    ['a loose list and its indented continuation', '- a\n\n- b\n\n  more of b\n\n1. c\n\n2. d\n\nend', 2],
    ['a quote and a table across blank lines', '> q\n\n> r\n\n| a |\n|---|\n| 1 |\n\nend', 2],
    ['a reference defined later', '[x][r]\n\nmiddle\n\n[r]: https://a.example', 1],
    ['nothing', '', 0],
  ])('%s: cuts only where the blocks stay the same', (_, text, count) => {
    const sections = splitSections(text);
    expect(sections).toHaveLength(count);
    expect(sections.join('')).toBe(text);
    expect(sections.flatMap((section) => kinds(parseAnswer(section)))).toEqual(kinds(parseAnswer(text)));
  });
});
