import { closeTabRule, withTab } from './tab_rules';

const tab = (path: string) => ({ name: path, path, lang: 'TSX' });
const three = [tab('a'), tab('b'), tab('c')];

describe('closeTabRule', () => {
  it.each([
    ['the active tab among three lands on the rightmost remaining', 'b', 'b', ['a', 'c'], 'c'],
    ['the rightmost active tab lands on the new rightmost', 'c', 'c', ['a', 'b'], 'b'],
    ['another tab keeps the active file', 'a', 'b', ['b', 'c'], 'b'],
  ])('closing %s', (_, closed, active, rest, next) => {
    const result = closeTabRule(three, closed, active);
    expect(result.tabs.map((t) => t.path)).toEqual(rest);
    expect(result.nextActive).toBe(next);
  });

  it('closing the last tab leaves nothing to show', () => {
    expect(closeTabRule([tab('a')], 'a', 'a')).toEqual({ tabs: [], nextActive: null });
  });
});

it('withTab appends a tab only for a new path', () => {
  expect(withTab(three, tab('b'))).toBe(three);
  expect(withTab(three, tab('d')).map((t) => t.path)).toEqual(['a', 'b', 'c', 'd']);
});
