import { dirNode, fileNode } from './test_doubles';
import { filePaths, filterTree, visibleRows } from './tree_filter';

const tree = [
  dirNode('/p/src', [
    dirNode('/p/src/deep', [fileNode('/p/src/deep/Needle.ts'), fileNode('/p/src/deep/other.ts')]),
    fileNode('/p/src/main.ts'),
  ]),
  dirNode('/p/docs', [fileNode('/p/docs/guide.md')]),
  fileNode('/p/README.md'),
];

const names = (nodes: ReturnType<typeof filterTree>): unknown =>
  nodes.map((n) => (n.is_dir ? { [n.name]: names(n.children) } : n.name));

describe('filterTree', () => {
  it.each([
    ['', [{ src: [{ deep: ['Needle.ts', 'other.ts'] }, 'main.ts'] }, { docs: ['guide.md'] }, 'README.md']],
    ['nEEdle', [{ src: [{ deep: ['Needle.ts'] }] }]],
    ['docs', [{ docs: [] }]],
    ['.md', [{ docs: ['guide.md'] }, 'README.md']],
    ['zzz', []],
  ])('filter %j', (filter, expected) => {
    expect(names(filterTree(tree, filter))).toEqual(expected);
  });

  it('does not change the tree it filters', () => {
    filterTree(tree, 'needle');
    expect(tree[0].children[0].children).toHaveLength(2);
  });
});

it('filePaths lists files only, depth first', () => {
  expect(filePaths(tree)).toEqual(['/p/src/deep/Needle.ts', '/p/src/deep/other.ts', '/p/src/main.ts', '/p/docs/guide.md', '/p/README.md']);
});

describe('visibleRows', () => {
  const rows = (filter: string, expanded: string[]) =>
    visibleRows(filterTree(tree, filter), new Set(expanded)).map((r) => `${r.depth}:${r.node.name}`);

  it.each([
    ['needle', ['/p/src', '/p/src/deep'], ['0:src', '1:deep', '2:Needle.ts']],
    ['needle', ['/p/src'], ['0:src', '1:deep']],
    ['needle', [], ['0:src']],
    ['docs', ['/p/docs'], ['0:docs']],
    ['', ['/p/docs'], ['0:src', '0:docs', '1:guide.md', '0:README.md']],
  ])('filter %j with %j expanded', (filter, expanded, expected) => {
    expect(rows(filter, expanded)).toEqual(expected);
  });
});
