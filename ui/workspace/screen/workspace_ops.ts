// The workspace operations the chat and the agent call; children reach them through the context.
import { createContext, useContext } from 'react';
import type { ProjectSession } from '../session/session_api';
import { showPreviewHtml, type ScreenStore } from './screen_store';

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
}

export function createWorkspaceOps(session: ProjectSession, store: ScreenStore): WorkspaceOps {
  return {
    previewHtml: (html) => store.update(showPreviewHtml(html)),
    openProject: (path, quiet = false) => session.openProject(path, quiet),
    openFile: (path) => session.openFile(path),
    proposeReview: (path, originalCode, newCode) => session.proposeReview(path, originalCode, newCode),
    applyCode: (text) => session.applyCode(text),
    insertCode: (text) => session.insertCode(text),
    setRagStatus: (text) => store.set({ ragStatus: text }),
  };
}

export const WorkspaceOpsContext = createContext<WorkspaceOps | null>(null);

export function useWorkspaceOps(): WorkspaceOps {
  const ops = useContext(WorkspaceOpsContext);
  if (!ops) throw new Error('useWorkspaceOps outside the workspace');
  return ops;
}
