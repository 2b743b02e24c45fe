// The index runs and searches against the scripted model server's deterministic embeddings, with
// the project's files in memory behind the host's file commands.
import { describe, expect, it, vi } from 'vitest';
import { useModelServer } from '../providers/test_support';
import { IndexFileCache } from './index_file';
import { indexProject, type IndexerHost } from './indexer';
import { createSemanticIndex } from './semantic_index';

const server = useModelServer();
const ROOT = '/proj';
const INDEX = `${ROOT}/.kelt/embeddings.json`;
const MODELS = ['llama3', 'nomic-embed-text'];

function memoryHost(files: Record<string, string>) {
  const disk = new Map(Object.entries(files).map(([p, t]) => [`${ROOT}/${p}`, t]));
  let clock = 1;
  const modified = new Map<string, number>();
  const writes: string[] = [];
  const host: IndexerHost = {
    async listProjectFiles() {
      return { files: [...disk.keys()].filter((p) => !p.startsWith(`${ROOT}/.kelt/`)).map((p) => p.slice(ROOT.length + 1)) };
    },
    async readFileContent(path) {
      const text = disk.get(path);
      if (text === undefined) throw new Error(`Error leyendo ${path}`);
      return text;
    },
    async saveFileContent(path, content) {
      disk.set(path, content);
      modified.set(path, clock++);
      writes.push(path);
      return null;
    },
    async getFileStatus(path) {
      const text = disk.get(path);
      if (text === undefined) throw new Error('missing');
      return { size_bytes: text.length, modified_ms: modified.get(path) ?? 0, is_file: true };
    },
  };
  return {
    host,
    disk,
    writes,
    set: (path: string, text: string) => disk.set(`${ROOT}/${path}`, text),
    remove: (path: string) => disk.delete(`${ROOT}/${path}`),
    index: () => JSON.parse(disk.get(INDEX) ?? '{}') as { model: string; files: Record<string, { hash: string; chunks: { vector: number[] }[] }> },
  };
}

async function runOnce(memory: ReturnType<typeof memoryHost>, models = MODELS, batch = true) {
  const reports: string[] = [];
  const result = await indexProject({
    host: memory.host,
    cache: new IndexFileCache(memory.host, ROOT),
    projectPath: ROOT,
    localModels: models,
    ollamaBase: server().url,
    onProgress: (r) => reports.push(r),
    yieldToUi: async () => {},
    batch,
  });
  return { result, reports };
}

const embedRequests = () => server().requests('ollama.embed').length + server().requests('ollama.embeddings').length;

describe('indexing', () => {
  it('indexes nested files, then re-embeds only what changed and drops what is gone', async () => {
    server().setModels('ollama', MODELS);
    const memory = memoryHost({ 'a.ts': 'const alpha = 1;', 'src/deep/b.ts': 'export function beta() {}', 'docs/README.MD': '# Gamma' });
    const first = await runOnce(memory);
    expect(Object.keys(memory.index().files).sort()).toEqual(['a.ts', 'docs/README.MD', 'src/deep/b.ts']);
    expect(memory.index().model).toBe('nomic-embed-text');
    expect(first.reports).toEqual([
      'Iniciando indexación semántica con modelo: nomic-embed-text...',
      'Indexando (1/3): a.ts',
      'Indexando (2/3): b.ts',
      'Indexando (3/3): README.MD',
      '¡Indexación semántica completa! (3 archivos nuevos, 0 en caché)',
    ]);
    expect(memory.index().files['a.ts'].chunks[0].vector).toHaveLength(64);

    server().reset();
    server().setModels('ollama', MODELS);
    memory.set('src/deep/b.ts', 'export function beta() {};');
    memory.remove('a.ts');
    const second = await runOnce(memory);
    expect(embedRequests()).toBe(1);
    // The count goes against the files not yet found cached: README.MD comes after b.ts.
    expect(second.reports.slice(1)).toEqual(['Indexando (1/2): b.ts', '¡Indexación semántica completa! (1 archivos nuevos, 1 en caché)']);
    expect(second.result.removed).toBe(1);
    expect(Object.keys(memory.index().files).sort()).toEqual(['docs/README.MD', 'src/deep/b.ts']);
  });

  it('saves after every fifth new file and once at the end', async () => {
    server().setModels('ollama', MODELS);
    const files = Object.fromEntries(Array.from({ length: 11 }, (_, i) => [`f${i}.ts`, `const v${i} = ${i};`]));
    const memory = memoryHost(files);
    await runOnce(memory);
    expect(memory.writes.filter((p) => p === INDEX)).toHaveLength(3);
  });

  it('leaves the index file alone when a run finds nothing new and nothing gone', async () => {
    server().setModels('ollama', MODELS);
    const memory = memoryHost({ 'a.ts': 'const alpha = 1;', 'b.ts': 'const beta = 2;' });
    await runOnce(memory);
    const writes = memory.writes.length;
    const again = await runOnce(memory);
    expect(again.result).toMatchObject({ fresh: 0, cached: 2 });
    expect(memory.writes).toHaveLength(writes);
    memory.remove('b.ts');
    await runOnce(memory);
    expect(Object.keys(memory.index().files)).toEqual(['a.ts']);
  });

  it('writes a large index a few times its size in all, not once every five files', async () => {
    server().setModels('ollama', MODELS);
    const line = (i: number) => `export const value${i} = compute(${i});`.padEnd(99, ' ');
    const files = Object.fromEntries(Array.from({ length: 200 }, (_, f) => [`f${f}.ts`, Array.from({ length: 30 }, (_, i) => line(f * 30 + i)).join('\n')]));
    const memory = memoryHost(files);
    const save = memory.host.saveFileContent;
    const written: number[] = [];
    memory.host.saveFileContent = (path, content) => {
      if (path === INDEX) written.push(content.length);
      return save(path, content);
    };
    await runOnce(memory);
    expect(Object.keys(memory.index().files)).toHaveLength(200);
    const total = written.reduce((a, b) => a + b, 0);
    expect(total).toBeLessThan(8 * written.at(-1)!);
    // Still saved along the way, so an interrupted run keeps most of its work.
    expect(written.length).toBeGreaterThan(10);
  });

  it("keeps the product's folder out of the project's repository, without touching an ignore file already there", async () => {
    server().setModels('ollama', MODELS);
    const fresh = memoryHost({ 'a.ts': 'const alpha = 1;' });
    await runOnce(fresh);
    expect(fresh.disk.get(`${ROOT}/.kelt/.gitignore`)).toMatch(/\n\*\n$/);
    const own = memoryHost({ 'a.ts': 'const alpha = 1;', '.kelt/.gitignore': '!keep\n' });
    await runOnce(own);
    expect(own.disk.get(`${ROOT}/.kelt/.gitignore`)).toBe('!keep\n');
  });

  it('asks for many chunks in one request, and one at a time when the server refuses lists', async () => {
    server().setModels('ollama', MODELS);
    const long = Array.from({ length: 200 }, (_, i) => `line ${i}`).join('\n'); // 9 chunks
    const batched = await runOnce(memoryHost({ 'long.ts': long }));
    expect(batched.result.requests).toBe(1);
    // Small files share requests, five files (one saving step) at a time.
    const small = Object.fromEntries(Array.from({ length: 10 }, (_, i) => [`s${i}.ts`, `const s${i} = ${i};`]));
    expect((await runOnce(memoryHost(small))).result.requests).toBe(2);

    server().reset();
    server().setModels('ollama', MODELS);
    server().script('ollama.embed', { status: 400, error: 'invalid input type' });
    const memory = memoryHost({ 'long.ts': long });
    const single = await runOnce(memory);
    // The refused list, then each of the nine chunks alone.
    expect(single.result.requests).toBe(1 + 9);
    expect(server().requests('ollama.embed').slice(1).every((r) => typeof (r.body as { input: unknown }).input === 'string')).toBe(true);
    expect(memory.index().files['long.ts'].chunks).toHaveLength(9);
  });

  it('keeps the hash of a file whose chunks got no vector, so it is not retried until it changes', async () => {
    server().setModels('ollama', ['llama3']); // no embedding model installed
    const memory = memoryHost({ 'a.ts': 'const alpha = 1;' });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await runOnce(memory);
    warn.mockRestore();
    expect(memory.index().files['a.ts'].chunks).toEqual([]);
    server().reset();
    const again = await runOnce(memory);
    expect(again.result).toMatchObject({ fresh: 0, cached: 1, requests: 0 });
  });

  it('rebuilds an index written by another embedding model', async () => {
    server().setModels('ollama', ['llama3', 'mxbai-embed-large', 'nomic-embed-text']);
    const memory = memoryHost({ 'a.ts': 'const alpha = 1;' });
    await runOnce(memory, ['llama3', 'nomic-embed-text']);
    const rebuilt = await runOnce(memory, ['llama3', 'mxbai-embed-large']);
    expect(rebuilt.result.fresh).toBe(1);
    expect(memory.index().model).toBe('mxbai-embed-large');
  });

  it('skips blank files and files over 80000 characters', async () => {
    server().setModels('ollama', MODELS);
    const memory = memoryHost({ 'blank.ts': ' \n\n', 'huge.json': 'x'.repeat(80001), 'ok.md': 'ok' });
    await runOnce(memory);
    expect(Object.keys(memory.index().files)).toEqual(['ok.md']);
  });
});

describe('the workspace index', () => {
  function service(memory: ReturnType<typeof memoryHost>, statuses: string[] = []) {
    return createSemanticIndex({
      host: memory.host,
      localModels: () => MODELS,
      ollamaBase: () => server().url,
      setStatus: (t) => statuses.push(t),
      errorMs: 10,
    });
  }

  it('runs one at a time: requests during a run cause one more run after it', async () => {
    server().setModels('ollama', MODELS);
    const memory = memoryHost({ 'a.ts': 'const alpha = 1;' });
    const listed = vi.spyOn(memory.host, 'listProjectFiles');
    const index = service(memory);
    const first = index.update(ROOT, 'quiet');
    const second = index.update(ROOT, 'quiet');
    const third = index.update(ROOT, 'focus');
    await Promise.all([first, second, third]);
    expect(listed).toHaveBeenCalledTimes(2);
  });

  it('shows the progress of a run after opening, and "Error" for a while after a failure', async () => {
    server().setModels('ollama', MODELS);
    const memory = memoryHost({ 'src/a.ts': 'const alpha = 1;' });
    const statuses: string[] = [];
    const index = service(memory, statuses);
    await index.update(ROOT, 'opened');
    expect(statuses).toEqual(['Indexando...', 'nomic-embed-text...', 'a.ts', '¡Indexación semántica completa! (1 archivos nuevos, 0 en caché)', '']);
    statuses.length = 0;
    await index.update(ROOT, 'focus');
    expect(statuses).toEqual(['Reindexando...', '']);

    statuses.length = 0;
    memory.host.listProjectFiles = async () => {
      throw new Error('Ruta vacía');
    };
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await index.update(ROOT, 'opened');
    await new Promise((r) => setTimeout(r, 30));
    error.mockRestore();
    expect(statuses).toEqual(['Indexando...', 'nomic-embed-text...', 'Error', '']);
  });

  it('finds the fragment nearest to a request, parsing the index file once', async () => {
    server().setModels('ollama', MODELS);
    const memory = memoryHost({
      'src/cart.ts': 'function totalPrice(cart) { return cart.items.reduce(sum, 0); }',
      'src/user.ts': 'function loginUser(email, password) { return session; }',
    });
    const index = service(memory);
    await index.update(ROOT, 'quiet');
    const read = vi.spyOn(memory.host, 'readFileContent');
    const section = await index.search(ROOT, 'loginUser email password session');
    expect(section).toContain('[Fragmento #1] Archivo: src/user.ts (Líneas 1-1)');
    expect(section).not.toContain('cart.ts');
    await index.search(ROOT, 'totalPrice cart items');
    expect(read).not.toHaveBeenCalled();
  });
});
