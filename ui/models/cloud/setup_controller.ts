// State and actions of the cloud provider setup screen. Everything lives in memory while the
// screen is shown; only what `setupProvider` saves outlives it.
import { createStore, type Store } from '../../assistant/providers/store';
import type { ProviderRecord } from '../../assistant/providers/types';
import { entryBaseUrl, orchestratorApiBase, servingId, type ModelEntry, type ProviderEntry } from './catalogue';
import { currentModels, isActiveEntry, usableKey } from './catalogue_rules';
import { logFailure } from './log';
import { CLOUD_TEXTS, type CloudTexts } from './texts';

export type TestStatus = 'testing' | 'ok' | 'fail';

export interface EntryState {
  /** The typed or loaded key; absent until one of those happens (an empty text counts). */
  key?: string;
  selected?: string;
  detected?: ModelEntry[];
  detecting: boolean;
  test?: TestStatus;
  justPrincipal: boolean;
}

export interface SetupState {
  entries: Record<string, EntryState>;
  expanded: string | null;
}

export interface SetupDeps {
  catalogue: ProviderEntry[];
  activeRecord(): ProviderRecord;
  enabledAiConfigs(): ProviderRecord[];
  readStoredKey(): Promise<string>;
  listModels(entry: ProviderEntry, key: string): Promise<ModelEntry[]>;
  checkKey(entry: ProviderEntry, key: string): Promise<boolean>;
  /** The key to send for a field value: the keychain marker becomes the stored key. */
  resolveKey(key: string): string;
  setupProvider(id: string, model: string, key: string, baseUrl: string): Promise<void>;
  toggleEnabledAiConfig?: (record: ProviderRecord) => void;
  alert(message: string): void;
  /** The texts of the interface's current language; Spanish when not given. */
  texts?(): CloudTexts;
}

export const JUST_PRINCIPAL_MS = 2500;

const EMPTY: EntryState = { detecting: false, justPrincipal: false };

export interface SetupController {
  store: Store<SetupState>;
  entryState(entry: ProviderEntry): EntryState;
  models(entry: ProviderEntry): ModelEntry[];
  isActive(entry: ProviderEntry): boolean;
  keyField(entry: ProviderEntry): string;
  isMultiplexed(entry: ProviderEntry): boolean;
  typeKey(entry: ProviderEntry, key: string): void;
  selectModel(entry: ProviderEntry, id: string): void;
  toggleCard(entry: ProviderEntry): void;
  loadStoredKey(): Promise<void>;
  detect(entry: ProviderEntry, key: string): Promise<void>;
  test(entry: ProviderEntry): Promise<void>;
  makePrincipal(entry: ProviderEntry): Promise<void>;
  multiplex(entry: ProviderEntry): void;
  dispose(): void;
}

export function createSetupController(deps: SetupDeps): SetupController {
  const store = createStore<SetupState>({ entries: {}, expanded: null });
  const timers = new Set<ReturnType<typeof setTimeout>>();
  let disposed = false;

  const entryState = (entry: ProviderEntry) => store.get().entries[entry.name] ?? EMPTY;
  const update = (entry: ProviderEntry, changes: Partial<EntryState>) => {
    if (disposed) return;
    const { entries } = store.get();
    store.set({ entries: { ...entries, [entry.name]: { ...(entries[entry.name] ?? EMPTY), ...changes } } });
  };
  const models = (entry: ProviderEntry) => currentModels(entry, entryState(entry).detected);
  const isActive = (entry: ProviderEntry) => isActiveEntry(entry, deps.activeRecord(), models(entry));
  const keyField = (entry: ProviderEntry) => {
    const typed = entryState(entry).key;
    if (typed !== undefined) return typed;
    return isActive(entry) ? deps.activeRecord().apiKey : '';
  };
  const chosenModel = (entry: ProviderEntry) => entryState(entry).selected || models(entry)[0]?.id || '';

  async function detect(entry: ProviderEntry, key: string): Promise<void> {
    if (!key) return;
    update(entry, { detecting: true });
    try {
      const listed = await deps.listModels(entry, key);
      if (listed.length) update(entry, { detected: listed });
    } catch (error) {
      logFailure(`Error al detectar modelos para ${entry.name}:`, error);
    } finally {
      update(entry, { detecting: false });
    }
  }

  return {
    store,
    entryState,
    models,
    isActive,
    keyField,
    isMultiplexed: (entry) => {
      const model = chosenModel(entry);
      return deps.enabledAiConfigs().some((config) => config.provider === servingId(entry.id) && config.model === model);
    },
    typeKey: (entry, key) => update(entry, { key }),
    selectModel: (entry, id) => update(entry, { selected: id }),

    toggleCard(entry) {
      if (store.get().expanded === entry.name) {
        store.set({ expanded: null });
        return;
      }
      store.set({ expanded: entry.name });
      const state = entryState(entry);
      const record = deps.activeRecord();
      const key = usableKey(state.key || (record.provider === entry.id ? record.apiKey : ''));
      if (key && !state.detected && !state.detecting) void detect(entry, key);
    },

    async loadStoredKey() {
      const entry = deps.catalogue.find((e) => e.id === deps.activeRecord().provider);
      if (!entry) return;
      let key = '';
      try {
        key = await deps.readStoredKey();
      } catch (error) {
        logFailure('Error al cargar la llave desde el keychain:', error);
      }
      if (!key || disposed) return;
      update(entry, { key });
      await detect(entry, key);
    },

    detect,

    async test(entry) {
      const key = deps.resolveKey(keyField(entry));
      if (!key) return;
      update(entry, { test: 'testing' });
      let ok = false;
      try {
        ok = await deps.checkKey(entry, key);
      } catch (error) {
        logFailure(`Error probando la clave de ${entry.name}:`, error);
      }
      update(entry, { test: ok ? 'ok' : 'fail' });
      if (ok) await detect(entry, key);
    },

    async makePrincipal(entry) {
      const state = entryState(entry);
      const key = state.key || (isActive(entry) ? deps.activeRecord().apiKey : '');
      const model = state.selected || state.detected?.[0]?.id || entry.models[0]?.id || '';
      await deps.setupProvider(servingId(entry.id), model, key, entryBaseUrl(entry));
      update(entry, { justPrincipal: true });
      const timer = setTimeout(() => {
        timers.delete(timer);
        update(entry, { justPrincipal: false });
      }, JUST_PRINCIPAL_MS);
      timers.add(timer);
    },

    multiplex(entry) {
      if (!deps.toggleEnabledAiConfig) return;
      const key = keyField(entry);
      if (!key && !isActive(entry) && !entryState(entry).justPrincipal) {
        deps.alert((deps.texts?.() ?? CLOUD_TEXTS['es-LA']).multiplexWithoutKey);
        return;
      }
      deps.toggleEnabledAiConfig({
        provider: servingId(entry.id),
        name: entry.name,
        baseUrl: entryBaseUrl(entry) || orchestratorApiBase(servingId(entry.id)),
        model: chosenModel(entry),
        apiKey: key,
      });
    },

    dispose() {
      disposed = true;
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
    },
  };
}

