import { describe, expect, it, vi } from 'vitest';
import { attachedFilesBlock, mentionMatches, mentionQuery, withoutMention } from './attached_files';

describe('attached files', () => {
  it('reads each file into the block and leaves out one that cannot be read', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const files: Record<string, string> = { '/p/a.ts': 'const a = 1;', '/p/c.md': '# C' };
    const read = async (path: string) => {
      if (!(path in files)) throw new Error('no existe');
      return files[path];
    };
    expect(await attachedFilesBlock(['/p/a.ts', '/p/b.ts', '/p/c.md'], read)).toBe(
      '## Archivos Adjuntos Seleccionados Manualmente (@):\n' +
        '\n### Archivo: /p/a.ts\n```\nconst a = 1;\n```\n' +
        '\n### Archivo: /p/c.md\n```\n# C\n```\n',
    );
  });

  it.each([
    ['mira @Ut', 'Ut'],
    ['@', ''],
    ['correo a@b', null],
    ['@util y más', null],
  ])('the mention being typed in %j is %j', (line, query) => {
    expect(mentionQuery(line)).toBe(query);
  });

  it('matches paths case-insensitively, at most fifteen, and removes the typed word', () => {
    const paths = Array.from({ length: 20 }, (_, i) => `/p/src/Util${i}.ts`).concat('/p/README.md');
    expect(mentionMatches(paths, 'util')).toHaveLength(15);
    expect(mentionMatches(paths, 'readme')).toEqual(['/p/README.md']);
    expect(withoutMention('revisa @uti')).toBe('revisa');
  });
});
