import { MODIFIED_COLOR, OTHER_COLOR, parseChanges, unquotePaths } from './git_status';

describe('parseChanges', () => {
  it.each([
    ['?? y', '??', 'y', 'y', '?', OTHER_COLOR, 'untracked'],
    [' M x', 'M', 'x', 'x', 'M', MODIFIED_COLOR, 'modified'],
    ['M  x', 'M', ' x', ' x', 'M', MODIFIED_COLOR, 'modified'],
    ['MM both.ts', 'MM', 'both.ts', 'both.ts', 'M', MODIFIED_COLOR, 'modified'],
    ['A  new.txt', 'A', ' new.txt', ' new.txt', 'A', OTHER_COLOR, 'added'],
    ['AM new.txt', 'AM', 'new.txt', 'new.txt', 'A', OTHER_COLOR, 'added'],
    [' D gone.txt', 'D', 'gone.txt', 'gone.txt', 'D', OTHER_COLOR, 'deleted'],
    ['D  gone.txt', 'D', ' gone.txt', ' gone.txt', 'D', OTHER_COLOR, 'deleted'],
    ['R  old -> new', 'R', ' old -> new', ' old -> new', 'R', OTHER_COLOR, 'renamed'],
    ['C  a -> b', 'C', ' a -> b', ' a -> b', 'C', OTHER_COLOR, 'copied'],
    ['UU both.txt', 'UU', 'both.txt', 'both.txt', 'U', OTHER_COLOR, 'conflicted'],
    ['AA both.txt', 'AA', 'both.txt', 'both.txt', 'A', OTHER_COLOR, 'conflicted'],
    ['?? "a b.txt"', '??', '"a b.txt"', 'a b.txt', '?', OTHER_COLOR, 'untracked'],
    ['A  "a b.txt"', 'A', ' "a b.txt"', ' a b.txt', 'A', OTHER_COLOR, 'added'],
    ['?? "ni\\303\\261o.txt"', '??', '"ni\\303\\261o.txt"', 'niño.txt', '?', OTHER_COLOR, 'untracked'],
    ['R  "x y" -> "z w"', 'R', ' "x y" -> "z w"', ' x y -> z w', 'R', OTHER_COLOR, 'renamed'],
    ['?? two  spaces', '??', 'two  spaces', 'two  spaces', '?', OTHER_COLOR, 'untracked'],
  ])('%j → code %j, file %j', (line, code, file, display, badge, color, kind) => {
    expect(parseChanges(line)).toEqual([{ code, file, display, badge, color, kind }]);
  });

  it.each([
    ['', []],
    ['\n  \n\t\n', []],
    [' M a.ts\n\n?? b.ts\n', ['a.ts', 'b.ts']],
    [' M a.ts\r\n?? b.ts\r\n', ['a.ts', 'b.ts']],
  ])('one entry per non-blank line of %j', (text, files) => {
    expect(parseChanges(text).map((c) => c.file)).toEqual(files);
  });
});

describe('unquotePaths', () => {
  it.each([
    ['plain.txt', 'plain.txt'],
    ['"say \\"hi\\".txt"', 'say "hi".txt'],
    ['"back\\\\slash"', 'back\\slash'],
    ['"tab\\there"', 'tab\there'],
    ['"line\\nbreak"', 'line\nbreak'],
    ['"\\346\\227\\245\\346\\234\\254.md"', '日本.md'],
    ['"caf\\303\\251 y m\\303\\241s"', 'café y más'],
    ['"unclosed', '"unclosed'],
  ])('%j is shown as %j', (quoted, shown) => {
    expect(unquotePaths(quoted)).toBe(shown);
  });
});
