import { EditorState } from '@codemirror/state';
import { hoverWordAt, lineAndColumn } from './editor_events';

describe('hoverWordAt', () => {
  const state = EditorState.create({ doc: 'const ab = useMemo(x);' });
  it.each([
    [2, 'const'],
    [5, 'const'],
    [7, ''], // "ab" is too short
    [12, 'useMemo'],
    [9, ''], // on "="
    [null, ''],
  ])('at %s gives %j', (pos, word) => {
    expect(hoverWordAt(state, pos)).toBe(word);
  });
});

describe('lineAndColumn', () => {
  const doc = EditorState.create({ doc: 'ab\n\ncdef' }).doc;
  it.each([
    [0, 1, 1],
    [2, 1, 3],
    [3, 2, 1],
    [6, 3, 3],
  ])('position %i is line %i column %i', (pos, line, column) => {
    expect(lineAndColumn(doc, pos)).toEqual({ line, column });
  });
});
