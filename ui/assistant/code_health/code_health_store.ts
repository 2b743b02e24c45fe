// The panel's state, held by the workspace so that a review survives switching tabs or modes while
// it runs; the panel only renders it.
import { generateOnce } from '../providers/generate_once';
import { createStore, providerStore, type Store } from '../providers/store';
import type { ProviderRecord } from '../providers/types';
import { fileNameOf, healthPrompt, parseHealthAnswer, UNREACHABLE_MESSAGE, type HealthIssue } from './analysis';

export interface HealthState {
  score: number | null;
  issues: HealthIssue[];
  running: boolean;
  /** Name of the file last analysed; empty before the first analysis. */
  fileName: string;
}

export interface CodeHealth {
  store: Store<HealthState>;
  /** Reviews the given content of the file at `path`; a blank content or no file does nothing. */
  analyse(path: string | null, content: string): Promise<void>;
}

export interface CodeHealthDeps {
  record?: () => ProviderRecord;
  log?: (...args: unknown[]) => void;
}

export function createCodeHealth(deps: CodeHealthDeps = {}): CodeHealth {
  const record = deps.record ?? (() => providerStore.get().activeRecord);
  const log = deps.log ?? console.error;
  const store = createStore<HealthState>({ score: null, issues: [], running: false, fileName: '' });

  return {
    store,
    async analyse(path, content) {
      if (!path || !content.trim() || store.get().running) return;
      store.set({ running: true, issues: [], score: null, fileName: fileNameOf(path) });
      try {
        const answer = await generateOnce(record(), healthPrompt(path, content), { use: 'codeHealth' });
        store.set({ ...parseHealthAnswer(answer), running: false });
      } catch (error) {
        log('CodeHealth error:', error);
        store.set({ issues: [{ severity: 'info', line: null, message: UNREACHABLE_MESSAGE, unreachable: true }], running: false });
      }
    },
  };
}
