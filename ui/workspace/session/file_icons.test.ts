import { fileIconColor } from './file_icons';

it.each([
  ['App.tsx', '#61dafb'],
  ['x.jsx', '#61dafb'],
  ['main.ts', '#3178c6'],
  ['a.js', '#f7df1e'],
  ['s.SCSS', '#264de4'],
  ['package.json', '#cb3837'],
  ['index.htm', '#e34c26'],
  ['README.md', '#a9a9a9'],
  ['tool.pyw', '#3572A5'],
  ['lib.rs', '#dea584'],
  ['x.hpp', '#f34b7d'],
  ['P.cs', '#178600'],
  ['A.java', '#b07219'],
  ['i.php', '#4F5D95'],
  ['q.sql', '#e38c00'],
  ['ci.yaml', '#cb171e'],
  ['Makefile', '#888'],
  ['.gitignore', '#888'],
  ['notes.txt', '#888'],
])('%s → %s', (name, color) => {
  expect(fileIconColor(name)).toBe(color);
});
