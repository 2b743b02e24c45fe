// State and memory shared by the session's operations.
import type { FileStatus } from '../../lib/types';
import { START_LANGUAGE } from '../editor/languages';
import type { SessionDeps, SessionState } from './session_api';
import { TEXTS, type SessionTexts } from './texts';

export interface SessionCore {
  deps: SessionDeps;
  state(): SessionState;
  /** Every change makes a new snapshot, so React sees it. */
  set(patch: Partial<SessionState>): void;
  subscribe(listener: () => void): () => void;
  texts(): SessionTexts;
  /** The dirty set with `path` marked or not (the same object when nothing changes). */
  withDirty(path: string, on: boolean): ReadonlySet<string>;
  /** The file is the active one and the editor (not a notice) shows it. */
  showsEditor(path: string): boolean;
  /** Unsaved text of dirty tabs that are not shown: the editor holds only the active file. */
  buffers: Map<string, string>;
  /** Disk status at the last load or save, to notice changes made elsewhere. */
  known: Map<string, FileStatus>;
  /** The editor is in its diff view for the pending review. */
  reviewShown: boolean;
}

function initialState(): SessionState {
  return {
    projectPath: '',
    tree: [],
    summary: null,
    expanded: new Set(['']),
    filter: '',
    tabs: [],
    activeFile: null,
    dirty: new Set(),
    cursor: { line: 1, col: 1, lang: START_LANGUAGE.label },
    review: null,
    fileNotice: null,
    diskConflict: null,
    unsavedPrompt: null,
    defaultProjectMissing: false,
  };
}

export function createSessionCore(deps: SessionDeps): SessionCore {
  let state = initialState();
  const listeners = new Set<() => void>();
  return {
    deps,
    state: () => state,
    set(patch) {
      state = { ...state, ...patch };
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    texts: () => TEXTS[deps.language?.() ?? 'es-LA'],
    withDirty(path, on) {
      if (state.dirty.has(path) === on) return state.dirty;
      const next = new Set(state.dirty);
      if (on) next.add(path);
      else next.delete(path);
      return next;
    },
    showsEditor: (path) => state.activeFile === path && !state.fileNotice,
    buffers: new Map(),
    known: new Map(),
    reviewShown: false,
  };
}
