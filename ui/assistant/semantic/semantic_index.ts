// The workspace's semantic index: one run at a time per window (a request during a run causes one
// more run after it, never a parallel one), the status text the status bar shows, and the search
// that the chat's requests use.
import { createEmbedder, embeddingModel } from './embedding';
import { IndexFileCache, type LoadedIndex } from './index_file';
import { indexProject, type IndexerHost, type IndexRunResult } from './indexer';
import { buildVectorTable, semanticSection, SEARCH_K, topHits, type VectorTable } from './search';

/** What asked for the run decides what the status bar says while it goes. */
export type IndexTrigger = 'opened' | 'focus' | 'quiet';

export interface SemanticIndexDeps {
  host: IndexerHost;
  localModels(): readonly string[];
  ollamaBase(): string;
  setStatus(text: string): void;
  /** How long "Error" stays in the status bar. */
  errorMs?: number;
  batch?: boolean;
}

export interface SemanticIndexService {
  /** Brings the index of `projectPath` up to date; resolves when the run that covers this request ends. */
  update(projectPath: string, trigger: IndexTrigger): Promise<void>;
  /** The prompt section for a request, empty when nothing qualifies or anything fails. */
  search(projectPath: string, text: string, k?: number): Promise<string>;
  /** Figures of the last finished run. */
  lastRun(): IndexRunResult | null;
}

const LOUDNESS: Record<IndexTrigger, number> = { quiet: 0, focus: 1, opened: 2 };

/** The part of a progress report after its last ":", for the status bar. */
export function statusPart(report: string): string {
  const colon = report.lastIndexOf(':');
  if (colon < 0) return report;
  return report.slice(colon + 1).trim() || 'Indexando...';
}

interface Pending {
  path: string;
  trigger: IndexTrigger;
  waiters: (() => void)[];
}

export function createSemanticIndex(deps: SemanticIndexDeps): SemanticIndexService {
  let cache: IndexFileCache | null = null;
  let table: { of: LoadedIndex; generation: number; table: VectorTable } | null = null;
  let running: { path: string } | null = null;
  let pending: Pending | null = null;
  let last: IndexRunResult | null = null;
  let errorTimer: ReturnType<typeof setTimeout> | undefined;

  const cacheFor = (path: string) => {
    if (!cache || cache.projectPath !== path) {
      cache = new IndexFileCache(deps.host, path);
      table = null;
    }
    return cache;
  };

  const showStatus = (text: string) => {
    clearTimeout(errorTimer);
    deps.setStatus(text);
  };

  async function run(path: string, trigger: IndexTrigger): Promise<void> {
    if (trigger === 'opened') showStatus('Indexando...');
    if (trigger === 'focus') showStatus('Reindexando...');
    try {
      last = await indexProject({
        host: deps.host,
        cache: cacheFor(path),
        projectPath: path,
        localModels: deps.localModels(),
        ollamaBase: deps.ollamaBase(),
        batch: deps.batch,
        onProgress: trigger === 'opened' ? (report) => showStatus(statusPart(report)) : undefined,
        // Another project opened meanwhile: its run matters, this one does not.
        cancelled: () => pending !== null && pending.path !== path,
      });
      if (trigger !== 'quiet') showStatus('');
    } catch (error) {
      console.error('Error en la indexación semántica:', error);
      if (trigger !== 'quiet') {
        showStatus('Error');
        errorTimer = setTimeout(() => deps.setStatus(''), deps.errorMs ?? 3000);
      }
    }
  }

  async function drain(path: string, trigger: IndexTrigger): Promise<void> {
    running = { path };
    try {
      await run(path, trigger);
      while (pending) {
        const next: Pending = pending;
        pending = null;
        running = { path: next.path };
        await run(next.path, next.trigger);
        next.waiters.forEach((wake) => wake());
      }
    } finally {
      running = null;
    }
  }

  return {
    update(projectPath, trigger) {
      if (!projectPath) return Promise.resolve();
      if (!running) return drain(projectPath, trigger);
      return new Promise<void>((resolve) => {
        if (!pending || pending.path !== projectPath) pending = { path: projectPath, trigger, waiters: pending?.waiters ?? [] };
        else if (LOUDNESS[trigger] > LOUDNESS[pending.trigger]) pending.trigger = trigger;
        pending.waiters.push(resolve);
      });
    },

    async search(projectPath, text, k = SEARCH_K) {
      if (!projectPath) return '';
      try {
        const model = embeddingModel(deps.localModels());
        const loaded = await cacheFor(projectPath).load();
        // No entries, or vectors of another embedding model (not comparable): nothing to rank.
        if (Object.keys(loaded.index.files).length === 0 || loaded.index.model !== model) return '';
        const [vector] = await createEmbedder(deps.ollamaBase(), model).embedAll([text]);
        if (vector instanceof Error) throw vector;
        if (!table || table.of !== loaded || table.generation !== loaded.generation)
          table = { of: loaded, generation: loaded.generation, table: buildVectorTable(loaded.index) };
        return semanticSection(topHits(table.table, vector, k));
      } catch (error) {
        console.error('Error en búsqueda semántica:', error);
        return '';
      }
    },

    lastRun: () => last,
  };
}
