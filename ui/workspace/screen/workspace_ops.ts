// The workspace operations the chat and the agent call; children reach them through the context.
import { createContext, useContext } from 'react';
import type { EditorHandle } from '../editor/editor_api';
import type { ProjectSession, SessionState } from '../session/session_api';
import type { Mode } from './modes';
import { setMode, showPreviewHtml, type ScreenStore } from './screen_store';

export interface WorkspaceOps {
  /** Shows the HTML text in the preview pane, in a frame isolated from the interface. */
  previewHtml(html: string): void;
  openProject(path: string, quiet?: boolean): Promise<void>;
  openFile(path: string): Promise<void>;
  proposeReview(path: string, originalCode: string, newCode: string): Promise<void>;
  applyCode(text: string): void;
  insertCode(text: string): void;
  /** The status bar's "⚡ RAG: " text; empty hides it. */
  setRagStatus(text: string): void;
  /** The open project's folder; '' when none. */
  projectPath(): string;
  /** The active file and the editor's text of it (unsaved edits included; null before the editor exists). */
  currentFile(): { path: string; text: string | null } | null;
  refreshTree(): Promise<void>;
  setMode(mode: Mode): void;
  /** The open project, its tabs, unsaved files and pending review, for pages beside the editor. */
  projectState(): SessionState;
  subscribeProject(listener: () => void): () => void;
  /** The editor's text, or null while there is no editor. */
  editorText(): string | null;
  /** Like applyCode, but the screen stays in its mode. */
  putCode(text: string): void;
}

export function createWorkspaceOps(session: ProjectSession, store: ScreenStore, editor: () => EditorHandle | null = () => null): WorkspaceOps {
  return {
    previewHtml: (html) => store.update(showPreviewHtml(html)),
    openProject: (path, quiet = false) => session.openProject(path, quiet),
    openFile: (path) => session.openFile(path),
    proposeReview: (path, originalCode, newCode) => session.proposeReview(path, originalCode, newCode),
    applyCode: (text) => session.applyCode(text),
    insertCode: (text) => session.insertCode(text),
    setRagStatus: (text) => store.set({ ragStatus: text }),
    projectPath: () => session.getState().projectPath,
    currentFile: () => {
      const { activeFile, fileNotice } = session.getState();
      if (!activeFile || fileNotice) return null;
      return { path: activeFile, text: editor()?.getContent() ?? null };
    },
    refreshTree: () => session.refreshTree(),
    setMode: (mode) => store.update(setMode(mode)),
    projectState: () => session.getState(),
    subscribeProject: (listener) => session.subscribe(listener),
    editorText: () => editor()?.getContent() ?? null,
    putCode: (text) => session.applyCode(text, false),
  };
}

export const WorkspaceOpsContext = createContext<WorkspaceOps | null>(null);

export function useWorkspaceOps(): WorkspaceOps {
  const ops = useContext(WorkspaceOpsContext);
  if (!ops) throw new Error('useWorkspaceOps outside the workspace');
  return ops;
}
