import { describe, expect, it } from 'vitest';
import { chunkFile } from './chunking';
import { contentHash } from './content_hash';
import { embeddingModel } from './embedding';
import { IndexText, parseIndex, relativePath, type SemanticIndex } from './index_file';
import { buildVectorTable, semanticSection, topHits } from './search';
import { statusPart } from './semantic_index';

const lines = (n: number, text = (i: number) => `line ${i + 1}`) => Array.from({ length: n }, (_, i) => text(i)).join('\n');

describe('content hash', () => {
  it.each([
    ['abc', '3_17862'],
    ['', '0_0'],
    ['ñ', '1_f1'],
    // One character outside the basic plane is two code units.
    ['😀', '2_1b0d63'],
    // Wraps past 32 bits; the same function as Java's String.hashCode ("hello world" → 1794106052).
    ['hello world', '11_6aefe2c4'],
    ['polygenelubricants', '18_-80000000'],
    ['a'.repeat(1000), `1000_${(() => {
      let h = 0n;
      for (let i = 0; i < 1000; i++) h = BigInt.asIntN(32, h * 31n + 97n);
      return h < 0n ? '-' + (-h).toString(16) : h.toString(16);
    })()}`],
  ])('%j → %s', (text, expected) => {
    expect(contentHash(text)).toBe(expected);
  });
});

describe('chunking', () => {
  const spans = (content: string) => chunkFile(content, 'f.ts').map((c) => [c.startLine, c.endLine]);
  it.each([
    ['50 lines', lines(50), [[1, 30], [23, 50]]],
    ['22 lines', lines(22), [[1, 22]]],
    ['52 lines end with the second window', lines(52), [[1, 30], [23, 52]]],
    ['first 22 of 30 lines blank: the window as a whole is not', lines(30, (i) => (i < 22 ? '' : 'x')), [[1, 30]]],
    ['a blank window is skipped', lines(60, (i) => (i < 22 || i >= 52 ? 'x' : '')), [[1, 30], [45, 60]]],
    ['only blank lines', lines(40, () => '  '), []],
  ])('%s', (_name, content, expected) => {
    expect(spans(content)).toEqual(expected);
  });

  it('keeps the text and the file path of each window', () => {
    const [first] = chunkFile(lines(3), 'src/a.ts');
    expect(first).toEqual({ filePath: 'src/a.ts', content: 'line 1\nline 2\nline 3', startLine: 1, endLine: 3 });
  });
});

describe('embedding model choice', () => {
  it.each([
    [['llama3', 'mxbai-embed-large', 'nomic-embed-text'], 'mxbai-embed-large'],
    [['BGE-M3', 'llama3'], 'BGE-M3'],
    [['multilingual-e5-small'], 'multilingual-e5-small'],
    [['llama3', 'qwen2.5'], 'nomic-embed-text'],
    [[], 'nomic-embed-text'],
  ])('%j → %s', (models, expected) => {
    expect(embeddingModel(models)).toBe(expected);
  });
});

describe('search', () => {
  const chunk = (name: string, vector: number[]) => ({ filePath: name, content: `// ${name}`, startLine: 1, endLine: 3, vector });
  const index = (vectors: Record<string, number[]>): SemanticIndex => ({
    model: 'm',
    files: Object.fromEntries(Object.entries(vectors).map(([name, v]) => [name, { hash: 'h', chunks: [chunk(name, v)] }])),
  });
  // Unit vectors at a chosen cosine with the query [1, 0].
  const at = (cos: number) => [cos, Math.sqrt(1 - cos * cos)];

  it('uses a hit above 0.35 only, and the best four of five', () => {
    const names = (vectors: Record<string, number[]>) => topHits(buildVectorTable(index(vectors)), [1, 0]).map((h) => h.chunk.filePath);
    expect(names({ exact: [0.35, 0.9367496997597597], above: at(0.3501) })).toEqual(['above']);
    expect(names({ a: at(0.5), b: at(0.9), c: at(0.7), d: at(0.6), e: at(0.8) })).toEqual(['b', 'e', 'c', 'd']);
    expect(names({ zero: [0, 0], empty: [], opposite: [-1, 0] })).toEqual([]);
  });

  it('writes the section with the fragments in order', () => {
    const hits = topHits(buildVectorTable(index({ 'src/a.ts': at(0.9), 'b.md': at(0.456) })), [1, 0]);
    expect(semanticSection(hits)).toBe(
      '\n## CONTEXTO SEMÁNTICO DEL PROYECTO (Fragmentos relevantes encontrados):\n' +
        '[Fragmento #1] Archivo: src/a.ts (Líneas 1-3) (Relevancia: 90%)\n```\n// src/a.ts\n```\n\n' +
        '[Fragmento #2] Archivo: b.md (Líneas 1-3) (Relevancia: 46%)\n```\n// b.md\n```\n',
    );
    expect(semanticSection([])).toBe('');
  });
});

describe('index file', () => {
  it('writes what JSON with two-space indentation would, from entries formatted once', () => {
    const value: SemanticIndex = {
      model: 'nomic-embed-text',
      files: {
        'src/a "quoted".ts': { hash: '3_17862', chunks: [{ filePath: 'src/a "quoted".ts', content: 'a\n\tb', startLine: 1, endLine: 2, vector: [0.1, -2e-7] }] },
        'empty.md': { hash: '1_61', chunks: [] },
      },
    };
    const text = new IndexText();
    expect(text.text(value)).toBe(JSON.stringify(value, null, 2));
    expect(text.text({ model: 'm', files: {} })).toBe(JSON.stringify({ model: 'm', files: {} }, null, 2));

    // An entry replaced and formatted ahead of the save, and a new one formatted by it.
    value.files['empty.md'] = { hash: '2_c20', chunks: [{ filePath: 'empty.md', content: 'x', startLine: 1, endLine: 1, vector: [3] }] };
    text.update('empty.md', value.files['empty.md']);
    value.files['new.ts'] = { hash: '0_0', chunks: [] };
    expect(text.text(value)).toBe(JSON.stringify(value, null, 2));
  });

  it.each([['not json'], ['[]'], ['{"model": 3, "files": {}}'], ['{"model": "m", "files": []}']])('%s reads as empty', (text) => {
    expect(parseIndex(text)).toEqual({ model: '', files: {} });
  });

  it.each([
    ['/p', '/p/src/a.ts', 'src/a.ts'],
    ['C:\\p', 'C:\\p\\a.ts', 'a.ts'],
    ['/p/', '/p/a.ts', 'a.ts'],
  ])('%s + %s → %s', (project, file, expected) => {
    expect(relativePath(project, file)).toBe(expected);
  });

  it.each([
    ['Indexando (2/5): util.ts', 'util.ts'],
    ['Iniciando indexación semántica con modelo: nomic-embed-text...', 'nomic-embed-text...'],
    ['sin dos puntos', 'sin dos puntos'],
    ['termina en:  ', 'Indexando...'],
  ])('status of %j is %j', (report, expected) => {
    expect(statusPart(report)).toBe(expected);
  });
});
