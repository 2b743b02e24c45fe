import { languageForFile, languageForPickerEntry, PICKER_ENTRIES } from './languages';

describe('languageForFile', () => {
  it.each([
    ['App.tsx', 'tsx', 'TSX'],
    ['main.TS', 'tsx', 'TSX'],
    ['util.js', 'jsx', 'JSX'],
    ['index.HTM', 'html', 'HTML'],
    ['theme.less', 'css', 'CSS'],
    ['README.mdx', 'markdown', 'Markdown'],
    ['tool.pyw', 'python', 'Code'],
    ['lib.c', 'cpp', 'C'],
    ['lib.hpp', 'cpp', 'C++'],
    ['Program.cs', 'cpp', 'C#'],
    ['docker-compose.yaml', 'yaml', 'YAML'],
    ['icon.svg', 'xml', 'XML'],
    ['archive.tar.gz', 'js', 'Code'],
    ['Makefile', 'js', 'Code'],
    ['src/v1.2/Makefile', 'js', 'Code'],
    ['.env', 'js', 'Code'],
  ])('%s → %s / %s', (name, language, label) => {
    expect(languageForFile(name)).toEqual({ language, label });
  });
});

describe('the language picker', () => {
  it('sets what a file named file.<ext> would get', () => {
    expect(PICKER_ENTRIES.map((e) => languageForPickerEntry(e.ext).label)).toEqual([
      'TSX', 'JSX', 'HTML', 'CSS', 'JSON', 'Markdown', 'Python', 'Rust', 'C++', 'C#', 'Java', 'PHP', 'SQL', 'YAML', 'XML',
    ]);
  });
});
