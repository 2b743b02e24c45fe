// The one project session of the workspace: explorer, tabs, unsaved edits and the pending review.
import { languageForFile } from '../editor/languages';
import { checkDisk, reloadFromDisk, resolveDiskConflict, writeFile } from './disk_sync';
import { loadForEditor, type GuardResult } from './file_guard';
import { acceptReview, exitShownReview, proposeReview, rejectReview, showPendingReview } from './review_ops';
import type { ProjectSession, SessionDeps, SessionState, UnsavedPrompt } from './session_api';
import { createSessionCore } from './session_core';
import { closeTabRule, withTab, withTabLang } from './tab_rules';
import { baseName } from './texts';
import { filePaths, topFolderNames } from './tree_filter';

type UnsavedChoice = 'save' | 'discard' | 'cancel';

export const DEFAULT_PROJECT_FOLDER = 'QuillfenCode';

export function createProjectSession(deps: SessionDeps): ProjectSession {
  const core = createSessionCore(deps);
  const { host } = deps;
  const { set, withDirty, showsEditor, buffers, known } = core;
  const state = core.state;
  let promptChoice: ((choice: UnsavedChoice) => Promise<void>) | null = null;
  let checking = false;

  const textFor = (path: string): string | undefined =>
    showsEditor(path) ? deps.editor()?.getContent() : buffers.get(path);

  function askUnsaved(paths: string[], action: UnsavedPrompt['action'], proceed: () => Promise<void>) {
    promptChoice = async (choice) => {
      if (choice === 'cancel') return;
      if (choice === 'save') {
        for (const path of paths) {
          const text = textFor(path);
          // Without the text or with a failed write the action stops: the edits stay.
          if (text === undefined || (await writeFile(core, path, text)) !== 'ok') return;
        }
      } else {
        for (const path of paths) {
          buffers.delete(path);
          set({ dirty: withDirty(path, false) });
          if (action === 'close-project' && showsEditor(path)) await reloadFromDisk(core, path);
        }
      }
      await proceed();
    };
    set({ unsavedPrompt: { paths, action } });
  }

  async function loadProject(path: string, quiet: boolean): Promise<'ok' | 'tree-failed' | 'index-failed'> {
    let tree;
    try {
      tree = await host.getDirectoryTree(path);
    } catch (err) {
      console.error('Error cargando proyecto:', err);
      return 'tree-failed';
    }
    const same = path === state().projectPath;
    set(
      same
        ? { tree, defaultProjectMissing: false }
        : { tree, projectPath: path, expanded: new Set([path]), filter: '', summary: null, defaultProjectMissing: false },
    );
    let summary;
    try {
      summary = await host.indexProject(path);
    } catch (err) {
      console.error('Error cargando proyecto:', err);
      return 'index-failed';
    }
    set({ summary });
    deps.onProjectOpened?.({ path, name: baseName(path), summary, topFolders: topFolderNames(tree), quiet });
    return 'ok';
  }

  function applyCode(text: string, switchToCode = true) {
    deps.editor()?.setContent(text);
    const active = state().activeFile;
    if (active && !state().fileNotice) set({ dirty: withDirty(active, true) });
    if (switchToCode) deps.onApplyCode?.();
  }

  function clearTabs() {
    exitShownReview(core);
    buffers.clear();
    known.clear();
    if (state().activeFile) deps.editor()?.setContent('');
    set({ tabs: [], activeFile: null, fileNotice: null, dirty: new Set(), diskConflict: null });
  }

  async function openFile(path: string) {
    // The shown file with unsaved edits: reading the disk again would lose them.
    if (showsEditor(path) && state().dirty.has(path)) return;
    const buffered = buffers.get(path);
    const loaded: GuardResult | { kind: 'buffered'; text: string } =
      buffered !== undefined ? { kind: 'buffered', text: buffered } : await loadForEditor(host, path, core.texts());
    if (loaded.kind === 'failed') {
      console.error('Error abriendo archivo:', loaded.error);
      return;
    }
    const editor = deps.editor();
    const previous = state().activeFile;
    if (previous && previous !== path && !state().fileNotice && state().dirty.has(previous) && editor) {
      buffers.set(previous, editor.getContent());
    }
    exitShownReview(core);
    const name = baseName(path);
    const choice = languageForFile(name);
    const tabs = withTab(state().tabs, { name, path, lang: choice.label });
    if (loaded.kind === 'notice') {
      set({ activeFile: path, tabs, fileNotice: loaded.notice });
      return;
    }
    if (editor) {
      editor.setContent(loaded.text);
      editor.setLanguage(choice.language);
      buffers.delete(path);
    }
    if (loaded.kind === 'text') known.set(path, loaded.status);
    set({
      activeFile: path,
      tabs,
      fileNotice: null,
      dirty: loaded.kind === 'text' ? withDirty(path, false) : state().dirty,
      cursor: { line: 1, col: 1, lang: choice.label },
    });
    showPendingReview(core, path);
  }

  async function dropTab(path: string) {
    const { tabs, nextActive } = closeTabRule(state().tabs, path, state().activeFile);
    const wasActive = state().activeFile === path;
    buffers.delete(path);
    known.delete(path);
    const patch: Partial<SessionState> = { tabs, dirty: withDirty(path, false) };
    if (state().review?.path === path) {
      deps.editor()?.exitReviewMode();
      core.reviewShown = false;
      patch.review = null;
    }
    if (wasActive) {
      patch.activeFile = null;
      patch.fileNotice = null;
    }
    set(patch);
    if (!wasActive) return;
    if (nextActive) await openFile(nextActive);
    if (state().activeFile === null) deps.editor()?.setContent('');
  }

  return {
    getState: () => state(),
    subscribe: (listener) => core.subscribe(listener),

    async openProject(path, quiet) {
      await loadProject(path, quiet);
    },

    openFile,

    async refreshTree() {
      const path = state().projectPath;
      if (!path) return;
      try {
        const tree = await host.getDirectoryTree(path);
        if (state().projectPath === path) set({ tree });
      } catch (err) {
        console.error('Error cargando proyecto:', err);
      }
    },

    async proposeReview(path, originalCode, newCode) {
      proposeReview(core, path, originalCode, newCode);
    },

    applyCode,

    insertCode(text) {
      const editor = deps.editor();
      if (!editor) return applyCode(text);
      const content = editor.getContent();
      const { start, end } = editor.getSelectionOffsets();
      applyCode(content.slice(0, start) + text + content.slice(end));
    },

    allFilePaths: () => filePaths(state().tree),

    async startDefaultProject() {
      let home: string;
      try {
        home = await host.getHomeDir();
      } catch (err) {
        console.error('Error cargando proyecto:', err);
        set({ defaultProjectMissing: true });
        return;
      }
      const result = await loadProject(`${home.replace(/[\\/]+$/, '')}/${DEFAULT_PROJECT_FOLDER}`, true);
      if (result === 'tree-failed') set({ defaultProjectMissing: true });
    },

    async openFolder() {
      let chosen: string | null;
      try {
        chosen = await host.chooseFolder();
      } catch (err) {
        console.error('Error abriendo carpeta:', err);
        return;
      }
      if (!chosen) return;
      const path = chosen;
      const proceed = async () => {
        clearTabs();
        await loadProject(path, false);
      };
      if (state().dirty.size > 0) askUnsaved([...state().dirty], 'switch-project', proceed);
      else await proceed();
    },

    async closeProject() {
      const projectPath = state().projectPath;
      if (!projectPath) return;
      const name = baseName(projectPath) || core.texts().projectFallback;
      if (!(await host.confirm(core.texts().confirmRemove(name)))) return;
      const proceed = async () => {
        set({ tree: [], projectPath: '', expanded: new Set(), summary: null });
        deps.postToChat({ role: 'ai', text: core.texts().folderClosed(name) });
      };
      if (state().dirty.size > 0) askUnsaved([...state().dirty], 'close-project', proceed);
      else await proceed();
    },

    toggleFolder(path) {
      const expanded = new Set(state().expanded);
      if (expanded.has(path)) expanded.delete(path);
      else expanded.add(path);
      set({ expanded });
    },

    setFilter(text) {
      if (text !== state().filter) set({ filter: text });
    },

    async closeTab(path) {
      if (!state().tabs.some((t) => t.path === path)) return;
      if (state().dirty.has(path)) askUnsaved([path], 'close-tab', () => dropTab(path));
      else await dropTab(path);
    },

    async resolveUnsavedPrompt(choice) {
      const next = promptChoice;
      promptChoice = null;
      if (state().unsavedPrompt) set({ unsavedPrompt: null });
      if (next) await next(choice);
    },

    async save() {
      const path = state().activeFile;
      const editor = deps.editor();
      if (!path || state().fileNotice || !editor) return false;
      return (await writeFile(core, path, editor.getContent())) === 'ok';
    },

    markEdited() {
      const path = state().activeFile;
      if (!path || state().fileNotice) return;
      const dirty = withDirty(path, true);
      if (dirty !== state().dirty) set({ dirty });
    },

    setCursor(line, col) {
      set({ cursor: { ...state().cursor, line, col } });
    },

    setLanguage(language, label) {
      deps.editor()?.setLanguage(language);
      const active = state().activeFile;
      set({ cursor: { ...state().cursor, lang: label }, tabs: active ? withTabLang(state().tabs, active, label) : state().tabs });
    },

    acceptReview: () => acceptReview(core),
    rejectReview: () => rejectReview(core),

    selectionForChat() {
      const editor = deps.editor();
      if (!editor || state().fileNotice) return null;
      const text = editor.getSelectedText();
      if (!text) return null;
      const active = state().activeFile;
      return { fileName: active ? baseName(active) : '', text };
    },

    async checkDisk() {
      if (checking) return; // the timer and window focus can overlap
      checking = true;
      try {
        await checkDisk(core);
      } finally {
        checking = false;
      }
    },

    resolveDiskConflict: (choice) => resolveDiskConflict(core, choice),
  };
}
