// Bringing a project's semantic index up to date: every source file at any depth (ignore files
// honoured), re-embedding only files whose content hash changed, dropping entries of files that are
// gone, saving after every fifth newly embedded file so an interrupted run keeps its work.
import { chunkFile, type TextChunk } from './chunking';
import { createEmbedder, EMBED_BATCH, embeddingModel } from './embedding';
import { WEB_MODE_ERROR } from '../../lib/bridge';
import { IndexFileCache, IndexText, relativePath, type IndexedChunk, type IndexFileHost, type LoadedIndex } from './index_file';
import { contentHash } from './content_hash';
import { baseName, pathInFolder } from '../../workspace/session/texts';

export const INDEXED_EXTENSIONS = ['ts', 'tsx', 'js', 'jsx', 'py', 'rs', 'cpp', 'h', 'cs', 'java', 'go', 'html', 'css', 'md', 'json'];
export const SKIPPED_FOLDERS = ['node_modules', 'dist', 'build', '.git', '.kelt', '.svelte-kit', '.next'];
export const MAX_INDEXED_CHARS = 80000;
const SAVE_EVERY = 5;
/**
 * Saving rewrites the whole file, so on a large index a save every five files would make a run's
 * writing grow with the square of its size. Past this size (in characters of the file) a save also
 * waits until the index has grown by a quarter, which keeps the total written to a few times the
 * index. Counted in characters, not chunks: a chunk of 768 numbers takes ten times one of 64.
 */
const SMALL_INDEX_CHARS = 256_000;
/** About what a chunk takes in the file: its text, and each number of its vector on a line of its own. */
const chunkChars = (chunk: Partial<IndexedChunk>) =>
  (typeof chunk.content === 'string' ? chunk.content.length : 0) + 36 * (Array.isArray(chunk.vector) ? chunk.vector.length : 0);

export interface IndexerHost extends IndexFileHost {
  listProjectFiles(path: string, extensions: string[], skipFolders: string[]): Promise<{ files: string[] }>;
}

export interface IndexRunOptions {
  host: IndexerHost;
  cache: IndexFileCache;
  projectPath: string;
  localModels: readonly string[];
  ollamaBase: string;
  onProgress?(report: string): void;
  /** Checked between files: a run for a project that is no longer open stops early. */
  cancelled?(): boolean;
  /** Lets the interface paint between files. */
  yieldToUi?(): Promise<void>;
  batch?: boolean;
}

export interface IndexRunResult {
  fresh: number;
  cached: number;
  removed: number;
  requests: number;
}

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export async function indexProject(options: IndexRunOptions): Promise<IndexRunResult> {
  const { host, cache, projectPath } = options;
  const report = options.onProgress ?? (() => {});
  const yieldToUi = options.yieldToUi ?? nextTask;
  const model = embeddingModel(options.localModels);
  report(`Iniciando indexación semántica con modelo: ${model}...`);

  const loaded = await cache.load();
  if (loaded.index.model !== model) {
    // Vectors of another model are not comparable with this one's: everything is embedded again.
    loaded.index = { model, files: {} };
    loaded.text = new IndexText();
    cache.touched(loaded);
  }
  let relativeFiles: string[];
  try {
    relativeFiles = (await host.listProjectFiles(projectPath, INDEXED_EXTENSIONS, SKIPPED_FOLDERS)).files;
  } catch (error) {
    if (error !== WEB_MODE_ERROR) console.error('Error obteniendo archivos a indexar:', error);
    throw error;
  }
  const embedder = createEmbedder(options.ollamaBase, model, { batch: options.batch });

  const present = new Set<string>();
  let savedChars = 0;
  for (const entry of Object.values(loaded.index.files)) for (const chunk of entry.chunks) savedChars += chunkChars(chunk);
  let unsavedChars = 0;
  let fresh = 0;
  let cached = 0;
  let stored = 0;

  // New files wait here until enough chunks for one embedding request have gathered (or five
  // files, the saving step), so small files share requests too.
  let waiting: { key: string; hash: string; pieces: TextChunk[] }[] = [];
  const waitingChunks = () => waiting.reduce((n, file) => n + file.pieces.length, 0);
  const embedWaiting = async () => {
    if (waiting.length === 0) return;
    const files = waiting;
    waiting = [];
    const vectors = await embedder.embedAll(files.flatMap((file) => file.pieces.map((p) => p.content)));
    let at = 0;
    for (const { key, hash, pieces } of files) {
      const chunks: IndexedChunk[] = [];
      for (const piece of pieces) {
        const vector = vectors[at++];
        if (vector instanceof Error) console.warn(`No se pudo obtener embedding para chunk en ${key}:`, vector.message);
        else chunks.push({ ...piece, vector });
      }
      loaded.index.files[key] = { hash, chunks };
      loaded.text.update(key, loaded.index.files[key]);
      for (const chunk of chunks) unsavedChars += chunkChars(chunk);
    }
    cache.touched(loaded);
    const before = stored;
    stored += files.length;
    const fifthReached = Math.floor(stored / SAVE_EVERY) > Math.floor(before / SAVE_EVERY);
    if (fifthReached && (savedChars < SMALL_INDEX_CHARS || unsavedChars * 4 >= savedChars)) {
      await save(cache, loaded);
      savedChars += unsavedChars;
      unsavedChars = 0;
    }
  };

  for (const relative of relativeFiles) {
    if (options.cancelled?.()) break;
    const filePath = pathInFolder(projectPath, relative);
    try {
      const content = await host.readFileContent(filePath);
      if (content.trim() === '' || content.length > MAX_INDEXED_CHARS) continue;
      const key = relativePath(projectPath, filePath);
      present.add(key);
      const hash = contentHash(content);
      if (loaded.index.files[key]?.hash === hash) {
        cached++;
        continue;
      }
      fresh++;
      report(`Indexando (${fresh}/${relativeFiles.length - cached}): ${baseName(filePath)}`);
      waiting.push({ key, hash, pieces: chunkFile(content, key) });
      if (waiting.length >= SAVE_EVERY || waitingChunks() >= EMBED_BATCH) await embedWaiting();
    } catch (error) {
      console.error(`Error al indexar archivo ${filePath}:`, error);
      // A file that could not be read this time keeps what the index knew of it.
      present.add(relativePath(projectPath, filePath));
    }
    await yieldToUi();
  }
  try {
    await embedWaiting();
  } catch (error) {
    console.error('Error al indexar archivos:', error);
  }

  let removed = 0;
  if (!options.cancelled?.()) {
    for (const key of Object.keys(loaded.index.files))
      if (!present.has(key)) {
        delete loaded.index.files[key];
        loaded.text.forget(key);
        removed++;
      }
    if (removed) cache.touched(loaded);
  }
  // A run that changed nothing leaves the file alone: on a large index the rewrite is the longest
  // step of a run, and the window's focus and every save start one.
  const unchanged = stored === 0 && removed === 0 && Object.keys(loaded.index.files).length > 0;
  if (!unchanged) await save(cache, loaded);
  report(`¡Indexación semántica completa! (${fresh} archivos nuevos, ${cached} en caché)`);
  return { fresh, cached, removed, requests: embedder.requests };
}

async function save(cache: IndexFileCache, loaded: LoadedIndex): Promise<void> {
  try {
    await cache.save(loaded);
  } catch (error) {
    if (error !== WEB_MODE_ERROR) console.error('Error guardando embeddings.json:', error);
  }
}
