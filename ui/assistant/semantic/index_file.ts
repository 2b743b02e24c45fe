// The index file `.kelt/embeddings.json` of a project, and the parsed copy kept in memory between
// runs and searches: it is read again only when the file's size or modification time changed.
import type { Vector } from './embedding';
import { pathInFolder } from '../../workspace/session/texts';

export interface IndexedChunk {
  filePath: string;
  content: string;
  startLine: number;
  endLine: number;
  vector: Vector;
}

export interface FileEntry {
  hash: string;
  chunks: IndexedChunk[];
}

export interface SemanticIndex {
  model: string;
  files: Record<string, FileEntry>;
}

export interface IndexFileHost {
  readFileContent(path: string): Promise<string>;
  saveFileContent(path: string, content: string): Promise<unknown>;
  getFileStatus(path: string): Promise<{ size_bytes: number; modified_ms: number; is_file: boolean }>;
}

export const INDEX_FILE = '.kelt/embeddings.json';
/**
 * The product's folder inside a project ignores itself, the way tool caches do, so its data never
 * shows up as a change in the project's repository.
 */
export const DATA_FOLDER_IGNORE = '.kelt/.gitignore';
const DATA_FOLDER_IGNORE_TEXT = '# KELT DUZE keeps its own data here (semantic index, checkpoints).\n*\n';

/** Writes the product folder's ignore file unless present: one the user wrote is theirs. */
export async function ensureDataFolderIgnored(host: Pick<IndexFileHost, 'getFileStatus' | 'saveFileContent'>, projectPath: string) {
  const ignore = pathInFolder(projectPath, DATA_FOLDER_IGNORE);
  const present = await host.getFileStatus(ignore).then(() => true, () => false);
  if (!present) await host.saveFileContent(ignore, DATA_FOLDER_IGNORE_TEXT);
}

export function indexPath(projectPath: string): string {
  return pathInFolder(projectPath, INDEX_FILE);
}

/** The path below the project: the project path removed from the front, then one leading separator. */
export function relativePath(projectPath: string, filePath: string): string {
  const rest = filePath.startsWith(projectPath) ? filePath.slice(projectPath.length) : filePath;
  return rest.startsWith('/') || rest.startsWith('\\') ? rest.slice(1) : rest;
}

const emptyIndex = (): SemanticIndex => ({ model: '', files: {} });

function isEntry(value: unknown): value is FileEntry {
  return !!value && typeof value === 'object' && typeof (value as FileEntry).hash === 'string' && Array.isArray((value as FileEntry).chunks);
}

/** The parsed index; anything unreadable or of the wrong shape counts as empty. */
export function parseIndex(text: string): SemanticIndex {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return emptyIndex();
  }
  if (!parsed || typeof parsed !== 'object') return emptyIndex();
  const { model, files } = parsed as { model?: unknown; files?: unknown };
  if (typeof model !== 'string' || !files || typeof files !== 'object' || Array.isArray(files)) return emptyIndex();
  const kept: Record<string, FileEntry> = {};
  for (const [path, entry] of Object.entries(files)) if (isEntry(entry)) kept[path] = entry;
  return { model, files: kept };
}

/**
 * The index as written: JSON with two-space indentation. Each file's entry is formatted once and
 * kept, so saving a large index every few files costs a join, not a new formatting of every vector.
 */
export class IndexText {
  private readonly formatted = new Map<string, string>();

  forget(path: string): void {
    this.formatted.delete(path);
  }

  /**
   * Formats a changed entry now. A run calls this as each file's vectors come in, so that a save
   * of a large index, already one long step for the host to take, has only to join.
   */
  update(path: string, entry: FileEntry): void {
    // Nested two levels deep (root → files → entry): every line after the first moves 4 spaces.
    this.formatted.set(path, `    ${JSON.stringify(path)}: ${JSON.stringify(entry, null, 2).replace(/\n/g, '\n    ')}`);
  }

  text(index: SemanticIndex): string {
    const paths = Object.keys(index.files);
    if (paths.length === 0) return JSON.stringify({ model: index.model, files: {} }, null, 2);
    const members = paths.map((path) => {
      if (!this.formatted.has(path)) this.update(path, index.files[path]);
      return this.formatted.get(path);
    });
    return `{\n  "model": ${JSON.stringify(index.model)},\n  "files": {\n${members.join(',\n')}\n  }\n}`;
  }
}

interface Loaded {
  index: SemanticIndex;
  text: IndexText;
  stamp: string;
  /** Grows with every change, so derived tables (the search's vectors) know when to rebuild. */
  generation: number;
}

const stampOf = (status: { size_bytes: number; modified_ms: number }) => `${status.size_bytes}:${status.modified_ms}`;

/** One project's index file, read once and kept while the file on disk is the one read or written. */
export class IndexFileCache {
  private loaded: Loaded | null = null;
  private generations = 0;
  private folderIgnored = false;

  constructor(
    private readonly host: IndexFileHost,
    readonly projectPath: string,
  ) {}

  get path(): string {
    return indexPath(this.projectPath);
  }

  async load(): Promise<Loaded> {
    const stamp = await this.host.getFileStatus(this.path).then(stampOf, () => 'missing');
    if (this.loaded && this.loaded.stamp === stamp) return this.loaded;
    let index = emptyIndex();
    if (stamp !== 'missing') index = parseIndex(await this.host.readFileContent(this.path).catch(() => ''));
    this.loaded = { index, text: new IndexText(), stamp, generation: ++this.generations };
    return this.loaded;
  }

  /** Call after changing the loaded index in place. */
  touched(loaded: Loaded): void {
    loaded.generation = ++this.generations;
  }

  async save(loaded: Loaded): Promise<void> {
    await this.host.saveFileContent(this.path, loaded.text.text(loaded.index));
    if (!this.folderIgnored) {
      await ensureDataFolderIgnored(this.host, this.projectPath);
      this.folderIgnored = true;
    }
    loaded.stamp = await this.host.getFileStatus(this.path).then(stampOf, () => 'missing');
  }
}

export type LoadedIndex = Loaded;
