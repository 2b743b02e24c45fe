import { describe, expect, it } from 'vitest';
import type { FileNode } from '../../lib/types';
import { formatListing } from './listing';

const file = (name: string): FileNode => ({ name, path: `/p/${name}`, is_dir: false, children: [] });
const folder = (name: string, children: FileNode[] = []): FileNode => ({ name, path: `/p/${name}`, is_dir: true, children });

describe('formatListing', () => {
  it('lists at most 60 entries per level but counts them all', () => {
    const files = Array.from({ length: 100 }, (_, i) => file(`f${i}.ts`));
    const lines = formatListing('/p', files).split('\n');
    expect(lines.filter((l) => l.startsWith('📄 '))).toHaveLength(60);
    expect(lines).toContain('📄 f59.ts');
    expect(lines).not.toContain('📄 f60.ts');
    expect(lines.at(-1)).toBe('Total elementos: 100');
    expect(lines.at(-2)).toBe(`Archivos raíz: ${files.map((f) => f.name).join(', ')}`);
  });

  it('writes the whole text with folders, files and three levels of depth', () => {
    const tree = [folder('src', [folder('app', [folder('deep', [file('hidden.ts')]), file('page.tsx')])]), file('package.json')];
    expect(formatListing('/p', tree)).toBe(
      [
        'Contenido de: /p',
        '',
        'Estructura:',
        '📁 src',
        '  📁 app',
        '    📁 deep',
        '    📄 page.tsx',
        '📄 package.json',
        '',
        'Carpetas raíz: src',
        'Archivos raíz: package.json',
        'Total elementos: 2',
      ].join('\n'),
    );
  });

  it('says so when there are no folders or no files', () => {
    expect(formatListing('/p', [])).toBe('Contenido de: /p\n\nEstructura:\n\nCarpetas raíz: ninguna\nArchivos raíz: ninguno\nTotal elementos: 0');
  });
});
