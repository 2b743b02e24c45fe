// The editor's AI features wired to the workspace: inline completion with its reports, the hover
// explanation and the edit-selection box.
import { createHoverExplainer, hoverPrompt, type HoverTip } from '../../assistant/inline/hover_explainer';
import { runEditSelection } from '../../assistant/inline/edit_selection';
import { createInlineCompletion } from '../../assistant/inline/inline_completion';
import { reportSuggestion, type SuggestionReport } from '../../assistant/inline/telemetry';
import { generateOnce } from '../../assistant/providers/generate_once';
import { createStore, providerStore, type Store } from '../../assistant/providers/store';
import type { EditorHandle } from '../editor/editor_api';
import type { ProjectSession } from '../session/session_api';
import type { EditSelectionOps } from './EditSelectionBox';
import type { EditorEvents } from './CodeLayout';
import type { ScreenStore } from './screen_store';

export interface EditorAiDeps {
  editor(): EditorHandle | null;
  session(): ProjectSession;
  store: ScreenStore;
  /** The selection context attached to the chat, for the suggestion reports. */
  chatSelection(): string | null;
}

export interface EditorAi {
  events: Pick<EditorEvents, 'onContentChange' | 'onCaretMoved' | 'onGhostAccept' | 'onGhostReject' | 'onHoverWord'>;
  hoverTips: Store<{ tip: HoverTip | null }>;
  editSelection: EditSelectionOps;
  dispose(): void;
}

export function createEditorAi(deps: EditorAiDeps): EditorAi {
  const active = () => providerStore.get().activeRecord;
  const inline = createInlineCompletion({
    editor: deps.editor,
    active,
    listed: () => providerStore.get().availableModels,
    status: () => providerStore.get().status,
    localOllama: () => deps.store.get().ollama,
  });
  const hoverTips = createStore<{ tip: HoverTip | null }>({ tip: null });
  const hover = createHoverExplainer({
    ask: (word, signal) => generateOnce(active(), hoverPrompt(word), { use: 'hover', signal }),
    onChange: (tip) => hoverTips.set({ tip }),
  });
  const report = (action: SuggestionReport['action'], text: string) =>
    void reportSuggestion({ action, text, context: deps.chatSelection(), model: active().model });

  const editSelection: EditSelectionOps = {
    selectedLines() {
      const selected = deps.editor()?.getSelectedText() ?? '';
      return selected ? selected.split('\n').length : null;
    },
    async send(instruction) {
      const editor = deps.editor();
      const path = deps.session().getState().activeFile;
      if (!editor || !path || !instruction.trim()) return;
      const { start, end } = editor.getSelectionOffsets();
      await runEditSelection({
        record: active(),
        target: { path, original: editor.getContent(), start, end },
        instruction,
        propose: (file, original, proposed) => void deps.session().proposeReview(file, original, proposed),
      });
    },
  };

  return {
    events: {
      onContentChange: inline.onContentChange,
      onCaretMoved: inline.onCaretMoved,
      onGhostAccept: (text) => report('accepted', text),
      onGhostReject: (text) => report('rejected', text),
      onHoverWord: hover.onHoverWord,
    },
    hoverTips,
    editSelection,
    dispose() {
      inline.dispose();
      hover.dispose();
    },
  };
}
