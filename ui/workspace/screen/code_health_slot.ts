// What the Code Health tab needs from the workspace: the review's state, the editor's text, and
// the hand-over of an issue to the chat agent.
import { AUTO_FIX_TOOL, autoFixText, type HealthIssue } from '../../assistant/code_health/analysis';
import { createCodeHealth, type CodeHealth } from '../../assistant/code_health/code_health_store';
import { setMode, type ScreenStore } from './screen_store';

export interface CodeHealthSlot {
  health: CodeHealth;
  getContent(): string;
  onAutoFix(issue: HealthIssue): void;
}

export const AUTO_FIX_SIDEBAR_WIDTH = 400;

export interface CodeHealthSlotDeps {
  store: ScreenStore;
  activeFile(): string | null;
  editorContent(): string;
  send(text: string, toolHint: string): Promise<void>;
}

export function createCodeHealthSlot(deps: CodeHealthSlotDeps): CodeHealthSlot {
  return {
    health: createCodeHealth(),
    getContent: deps.editorContent,
    onAutoFix(issue) {
      const path = deps.activeFile();
      if (!path) return;
      deps.store.update(setMode('ai'));
      deps.store.set({ sidebarWidth: AUTO_FIX_SIDEBAR_WIDTH });
      void deps.send(autoFixText(path, issue), AUTO_FIX_TOOL);
    },
  };
}
