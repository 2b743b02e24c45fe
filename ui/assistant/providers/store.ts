// Provider state that screens subscribe to: the active record, the stored key (memory only), the
// provider status, the available models and the enabled configurations.
import type { ProviderRecord, ProviderStatus } from './types';
import { DEFAULT_ENDPOINTS } from './endpoints';

export interface ProviderState {
  activeRecord: ProviderRecord;
  storedKey: string;
  status: ProviderStatus;
  availableModels: string[];
  enabledAiConfigs: ProviderRecord[];
}

type Listener = (state: ProviderState) => void;

export interface Store<T> {
  get(): T;
  set(changes: Partial<T>): void;
  subscribe(listener: (state: T) => void): () => void;
}

export function createStore<T extends object>(initial: T): Store<T> {
  let state = initial;
  const listeners = new Set<(state: T) => void>();
  return {
    get: () => state,
    set(changes) {
      state = { ...state, ...changes };
      for (const listener of [...listeners]) listener(state);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The record in force until get_ai_config answers (and when it fails). */
export function defaultRecord(): ProviderRecord {
  return { provider: 'ollama', name: 'Ollama (Local)', baseUrl: DEFAULT_ENDPOINTS.ollama, model: 'llama3', apiKey: '' };
}

export function initialProviderState(): ProviderState {
  return { activeRecord: defaultRecord(), storedKey: '', status: 'idle', availableModels: [], enabledAiConfigs: [] };
}

export const providerStore: Store<ProviderState> = createStore(initialProviderState());

export function subscribeProviders(listener: Listener): () => void {
  return providerStore.subscribe(listener);
}

export function resetProviderState(): void {
  providerStore.set(initialProviderState());
}
