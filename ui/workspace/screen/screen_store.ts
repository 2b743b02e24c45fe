// The workspace screen's own state (not the project session's): mode, panels, theme, dialogs.
import { useSyncExternalStore } from 'react';
import type { Layout } from './layout';
import type { Mode, ModeGroup } from './modes';
import type { Theme } from './themes';

export type BottomTab = 'terminal' | 'git' | 'health';
export type LaterTopic = 'mcp' | 'analytics' | 'settings';
export type OllamaStatus = 'idle' | 'online' | 'offline';

export interface ScreenState {
  mode: Mode;
  group: ModeGroup | null;
  bottom: { shown: boolean; tab: BottomTab; height: number };
  sidebarWidth: number;
  preview: { open: boolean; address: string; html: string | null };
  theme: Theme;
  vim: boolean;
  ollama: { status: OllamaStatus; models: string[] };
  ragStatus: string;
  scanning: boolean;
  paletteOpen: boolean;
  languagePickerOpen: boolean;
  wizardOpen: boolean;
  editBoxOpen: boolean;
  /** Narrow windows: the explorer slid in over the page. */
  drawerOpen: boolean;
  laterDialog: LaterTopic | null;
}

export const PREVIEW_ADDRESS = 'http://127.0.0.1:1420';

export function initialScreenState(start: { mode: Mode; layout: Layout; theme: Theme; wizardOpen: boolean }): ScreenState {
  return {
    mode: start.mode,
    group: null,
    bottom: { shown: start.layout.bottomShown, tab: 'terminal', height: start.layout.bottomHeight },
    sidebarWidth: start.layout.sidebarWidth,
    preview: { open: false, address: PREVIEW_ADDRESS, html: null },
    theme: start.theme,
    vim: false,
    ollama: { status: 'idle', models: [] },
    ragStatus: '',
    scanning: false,
    paletteOpen: false,
    languagePickerOpen: false,
    wizardOpen: start.wizardOpen,
    editBoxOpen: false,
    drawerOpen: false,
    laterDialog: null,
  };
}

export function layoutOf(state: ScreenState): Layout {
  return { bottomHeight: state.bottom.height, bottomShown: state.bottom.shown, sidebarWidth: state.sidebarWidth };
}

// Transitions: plain functions of the state, handed to `store.update`.

export const setMode = (mode: Mode) => (s: ScreenState): ScreenState => ({ ...s, mode, drawerOpen: false });

export const toggleBottom = (s: ScreenState): ScreenState => ({ ...s, bottom: { ...s.bottom, shown: !s.bottom.shown } });

/** Shows the bottom panel on a tab, in the code layout where it lives. */
export const showBottomTab = (tab: BottomTab) => (s: ScreenState): ScreenState => ({
  ...s,
  mode: 'code',
  drawerOpen: false,
  bottom: { ...s.bottom, shown: true, tab },
});

/** An empty address has nothing to show, so the preview stays closed. */
export const openPreview = (s: ScreenState): ScreenState =>
  s.preview.address.trim() === '' ? s : { ...s, preview: { ...s.preview, open: true } };

export const closePreview = (s: ScreenState): ScreenState => ({ ...s, preview: { ...s.preview, open: false } });

// The pane lives in the code layout, so showing generated HTML brings that layout up.
export const showPreviewHtml = (html: string) => (s: ScreenState): ScreenState => ({
  ...s,
  mode: 'code',
  preview: { ...s.preview, open: true, html },
});

export interface ScreenStore {
  get(): ScreenState;
  update(change: (state: ScreenState) => ScreenState): void;
  /** Shallow merge, for simple fields. */
  set(patch: Partial<ScreenState>): void;
  subscribe(listener: () => void): () => void;
}

/** `onLayout` receives the panel sizes whenever one of them changes (they are kept across starts). */
export function createScreenStore(initial: ScreenState, onLayout?: (layout: Layout) => void): ScreenStore {
  let state = initial;
  const listeners = new Set<() => void>();
  const update = (change: (state: ScreenState) => ScreenState): void => {
    const next = change(state);
    if (next === state) return;
    const before = state;
    state = next;
    if (
      onLayout &&
      (before.bottom.height !== next.bottom.height ||
        before.bottom.shown !== next.bottom.shown ||
        before.sidebarWidth !== next.sidebarWidth)
    ) {
      onLayout(layoutOf(next));
    }
    for (const listener of [...listeners]) listener();
  };
  return {
    get: () => state,
    update,
    set: (patch) => update((s) => ({ ...s, ...patch })),
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

/** A slice of the screen state; the selector must return a stored value or a primitive. */
export function useScreen<T>(store: ScreenStore, select: (state: ScreenState) => T): T {
  return useSyncExternalStore(store.subscribe, () => select(store.get()));
}
