// The local model manager's state and actions, apart from the screen: every outside effect
// (engines, native commands, dialogs, the provider state) comes in through `ManagerDeps`.
import type { LocalModelEntry, MachineProfile } from '../../lib/types';
import type { ProviderRecord } from '../../assistant/providers/types';
import { createStore, type Store } from '../../assistant/providers/store';
import { BUILT_IN_CATALOGUE, loadCatalogue, type CatalogueEntry, type PullProgress } from './catalogue';
import { fileSizeText } from './format';
import { completedProgress, enginesToAsk, fileModel, ollamaModel, servedModels, startsWithRefresh, type InstalledModel } from './installed';
import { PULL_START, runPull, type PullMeans, type RunningPull } from './pull';
import { insideFolders, outsideFoldersText, scannedFolders } from './scan_roots';
import { LOCAL_TEXTS, type LocalTexts } from './texts';

export type InstallState = 'unknown' | 'installed' | 'not_installed' | 'installing';

export interface ManagerState {
  install: InstallState;
  installLog: string[];
  models: InstalledModel[];
  loading: boolean;
  lastScan: Date | null;
  progress: Record<string, PullProgress>;
  deleting: string[];
  customFolder: string;
  ollamaFolder: string;
  home: string;
  profile: MachineProfile | null;
  updatingAll: boolean;
  catalogue: readonly CatalogueEntry[];
}

export interface InstallOutcome {
  code: number | null;
  lines: string[];
}

export interface ManagerDeps extends PullMeans {
  endpoints(): { ollama: string; lmstudio: string; gpt4all: string; modelCatalogue: string; ollamaSite: string };
  ollamaTags(base: string): Promise<{ ok: boolean; body: unknown }>;
  ollamaShow(base: string, name: string): Promise<Record<string, unknown> | null>;
  ollamaDelete(base: string, name: string): Promise<number>;
  openAiModels(base: string): Promise<unknown[] | null>;
  fetchCatalogue(url: string): Promise<unknown>;
  scanGguf(extraPaths: string[] | null): Promise<LocalModelEntry[]>;
  systemSpecs(): Promise<MachineProfile>;
  homeDir(): Promise<string>;
  setOllamaPath(path: string): Promise<unknown>;
  reveal(path: string): Promise<unknown>;
  deleteFile(path: string): Promise<unknown>;
  chooseFolder(title: string): Promise<string | null>;
  installOllama(): Promise<InstallOutcome>;
  activeRecord(): ProviderRecord;
  setupProvider(id: string, model?: string): Promise<void>;
  checkConnection(): Promise<void>;
  confirm(text: string): boolean;
  alert(text: string): void;
  prompt(text: string): string | null;
  readFolder(): string;
  writeFolder(path: string | null): void;
  later(ms: number, run: () => void): void;
  /** The texts of the interface's current language; Spanish when not given. */
  texts?(): LocalTexts;
}

export interface Manager {
  store: Store<ManagerState>;
  start(): Promise<void>;
  stop(): void;
  reloadCatalogue(): Promise<void>;
  refresh(allEngines: boolean): Promise<void>;
  scan(): Promise<void>;
  pull(tag: string): Promise<void>;
  updateAll(): Promise<void>;
  deleteModel(name: string, size: string): Promise<void>;
  deleteAll(): Promise<void>;
  deleteFile(model: InstalledModel): Promise<void>;
  chooseFolder(): Promise<void>;
  clearFolder(): void;
  openFolder(path: string): Promise<void>;
  lmStudioFolder(): string;
  install(): Promise<void>;
}

const LOG_LINES = 20;

export function initialManagerState(customFolder: string): ManagerState {
  return {
    install: 'unknown', installLog: [], models: [], loading: false, lastScan: null, progress: {}, deleting: [],
    customFolder, ollamaFolder: '', home: '', profile: null, updatingAll: false, catalogue: BUILT_IN_CATALOGUE,
  };
}

export function createManager(deps: ManagerDeps): Manager {
  const store = createStore<ManagerState>(initialManagerState(deps.readFolder()));
  const running = new Map<string, RunningPull>();
  let alive = true;
  const texts = () => deps.texts?.() ?? LOCAL_TEXTS['es-LA'];
  const set = (changes: Partial<ManagerState>) => alive && store.set(changes);
  const setProgress = (tag: string, p: PullProgress) => set({ progress: { ...store.get().progress, [tag]: p } });
  const appendLog = (line: string) => set({ installLog: [...store.get().installLog.slice(-LOG_LINES), line] });
  const deleting = (names: string[], on: boolean) => {
    const now = store.get().deleting;
    set({ deleting: on ? [...now, ...names] : now.filter((n) => !names.includes(n)) });
  };
  const refreshLater = (ms: number) => deps.later(ms, () => void manager.refresh(true));

  async function ollamaModels(base: string): Promise<InstalledModel[] | null> {
    try {
      const tags = await deps.ollamaTags(base);
      if (!tags.ok) return null;
      const list = (tags.body as { models?: unknown } | null)?.models;
      const entries = Array.isArray(list) ? list : [];
      const built = await Promise.all(
        entries.map(async (tag) => {
          const name = (tag as { name?: unknown } | null)?.name;
          if (typeof name !== 'string' || !name) return null;
          return ollamaModel(tag, await deps.ollamaShow(base, name));
        }),
      );
      return built.filter((m): m is InstalledModel => m !== null);
    } catch {
      return null;
    }
  }

  const manager: Manager = {
    store,

    async start() {
      alive = true;
      void manager.reloadCatalogue();
      if (deps.desktop) {
        deps.systemSpecs().then((profile) => set({ profile }), (e) => console.error('Error al obtener specs:', e));
        deps.homeDir().then(
          (home) => set({ home, ollamaFolder: `${home}/.ollama/models` }),
          () => undefined,
        );
      }
      if (startsWithRefresh(deps.activeRecord())) await manager.refresh(false);
      else set({ install: 'not_installed' });
    },

    stop() {
      alive = false;
      for (const pull of running.values()) pull.stop();
      running.clear();
    },

    async reloadCatalogue() {
      const catalogue = await loadCatalogue(() => deps.fetchCatalogue(deps.endpoints().modelCatalogue));
      set({ catalogue });
    },

    async refresh(allEngines) {
      set({ loading: true });
      const ends = deps.endpoints();
      const ask = enginesToAsk(allEngines, deps.activeRecord());
      const list: InstalledModel[] = [];
      if (ask.ollama) {
        const ollama = await ollamaModels(ends.ollama);
        set({ install: ollama ? 'installed' : 'not_installed' });
        if (ollama) {
          list.push(...ollama);
          set({ progress: { ...store.get().progress, ...completedProgress(ollama) } });
        }
      }
      let files: LocalModelEntry[] = [];
      if (deps.desktop) {
        const custom = store.get().customFolder;
        files = await deps.scanGguf(custom ? [custom] : null).then((f) => (Array.isArray(f) ? [...f] : []), () => []);
      }
      if (ask.lmstudio) list.push(...servedModels((await deps.openAiModels(ends.lmstudio)) ?? [], 'lmstudio', files));
      if (ask.gpt4all) list.push(...servedModels((await deps.openAiModels(ends.gpt4all)) ?? [], 'gpt4all', files));
      list.push(...files.map(fileModel));
      set({ models: list, loading: false, lastScan: new Date() });
    },

    async scan() {
      try {
        await deps.checkConnection();
      } finally {
        await manager.refresh(true);
      }
    },

    async pull(tag) {
      const now = store.get().progress[tag];
      if ((now && now.percent < 100) || running.has(tag)) return;
      setProgress(tag, PULL_START);
      const pull = runPull(tag, deps, (p) => setProgress(tag, p));
      running.set(tag, pull);
      const ok = await pull.finished;
      if (running.get(tag) === pull) running.delete(tag);
      if (ok && alive) await manager.refresh(true);
    },

    async updateAll() {
      if (store.get().updatingAll) return;
      set({ updatingAll: true });
      const names = store.get().models.filter((m) => m.source === 'ollama').map((m) => m.name);
      for (const name of names) {
        if (!alive) break;
        // An installed model shows as complete; the update downloads it again.
        const { [name]: _, ...rest } = store.get().progress;
        set({ progress: rest });
        await manager.pull(name);
      }
      set({ updatingAll: false });
    },

    async deleteModel(name, size) {
      if (!deps.confirm(texts().confirmDeleteModel(name, size))) return;
      deleting([name], true);
      const { [name]: _a, [name.split(':')[0]]: _b, ...progress } = store.get().progress;
      set({ models: store.get().models.filter((m) => !(m.source === 'ollama' && m.name === name)), progress });
      try {
        const status = await deps.ollamaDelete(deps.endpoints().ollama, name);
        if (!(status >= 200 && status < 300) && status !== 404) throw new Error(`HTTP ${status}`);
      } catch (error) {
        deps.alert(texts().deleteModelFailed(name, error instanceof Error ? error.message : String(error)));
      } finally {
        deleting([name], false);
        refreshLater(800);
      }
    },

    async deleteAll() {
      const ollama = store.get().models.filter((m) => m.source === 'ollama');
      if (ollama.length < 2) return;
      const total = fileSizeText(ollama.reduce((sum, m) => sum + m.sizeBytes, 0));
      if (!deps.confirm(texts().confirmDeleteAll(ollama.length, total))) return;
      const names = ollama.map((m) => m.name);
      deleting(names, true);
      set({ models: store.get().models.filter((m) => m.source !== 'ollama'), progress: {} });
      const failures = (
        await Promise.all(
          names.map(async (name) => {
            try {
              const status = await deps.ollamaDelete(deps.endpoints().ollama, name);
              return (status >= 200 && status < 300) || status === 404 ? '' : `HTTP ${status} para ${name}`;
            } catch (error) {
              return error instanceof Error && error.message ? error.message : 'Error desconocido';
            }
          }),
        )
      ).filter(Boolean);
      deleting(names, false);
      if (failures.length) deps.alert(texts().someDeletesFailed(failures));
      refreshLater(1000);
    },

    async deleteFile(model) {
      if (!deps.confirm(texts().confirmDeleteFile(model.name, model.size, model.path))) return;
      if (!deps.desktop) {
        deps.alert(texts().webFileDelete);
        return;
      }
      const { home, customFolder } = store.get();
      if (!insideFolders(model.path, scannedFolders(home, customFolder))) {
        deps.alert(outsideFoldersText(model.path));
        return;
      }
      deleting([model.path], true);
      try {
        await deps.deleteFile(model.path);
        set({ models: store.get().models.filter((m) => m.path !== model.path) });
      } catch (error) {
        deps.alert(texts().deleteFileFailed(typeof error === 'string' ? error : error instanceof Error ? error.message : String(error)));
        void manager.refresh(true);
      } finally {
        deleting([model.path], false);
      }
    },

    async chooseFolder() {
      if (!deps.desktop) {
        const typed = deps.prompt(texts().folderPrompt)?.trim();
        if (!typed) return;
        keepFolder(typed);
        refreshLater(200);
        return;
      }
      let chosen: string | null;
      try {
        chosen = await deps.chooseFolder(texts().folderPickerTitle);
      } catch (error) {
        console.error('Error al abrir el selector de carpetas:', error);
        return;
      }
      if (!chosen) return;
      keepFolder(chosen);
      deps.setOllamaPath(chosen).then(
        () => console.log('Ruta de Ollama actualizada y servicio reiniciado.'),
        (error) => console.error('No se pudo configurar la ruta de Ollama a nivel sistema:', error),
      );
      refreshLater(200);
    },

    clearFolder() {
      set({ customFolder: '' });
      deps.writeFolder(null);
      refreshLater(200);
    },

    async openFolder(path) {
      if (!deps.desktop) {
        console.log('No se puede abrir el explorador en modo web:', path);
        return;
      }
      try {
        await deps.reveal(path);
      } catch (error) {
        console.error('No se pudo abrir el explorador:', error);
      }
    },

    lmStudioFolder() {
      const { customFolder, ollamaFolder } = store.get();
      if (customFolder) return customFolder;
      if (ollamaFolder) return ollamaFolder.replace('.ollama/models', 'Library/Application Support/LM Studio/models');
      return '~';
    },

    async install() {
      if (!deps.desktop) {
        deps.alert(texts().webInstall(deps.endpoints().ollamaSite));
        return;
      }
      if (store.get().install === 'installing') return;
      set({ install: 'installing', installLog: [texts().installStart] });
      let outcome: InstallOutcome;
      try {
        outcome = await deps.installOllama();
      } catch (error) {
        // The host's own reason first, then the fixed advice.
        if (typeof error === 'string' && error) appendLog(`❌ ${error}`);
        appendLog(typeof error === 'string' ? texts().installNotRun : texts().installUnexpected(String(error)));
        set({ install: 'not_installed' });
        return;
      }
      for (const line of outcome.lines) if (line.trim()) appendLog(line.trim());
      if (outcome.code === 0 || outcome.code === null) {
        set({ install: 'installed' });
        appendLog(texts().installDone);
        void manager.refresh(true);
      } else {
        set({ install: 'not_installed' });
        appendLog(texts().installExit(outcome.code));
      }
    },
  };

  function keepFolder(path: string) {
    set({ customFolder: path });
    deps.writeFolder(path);
  }

  return manager;
}
