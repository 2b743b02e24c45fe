// One chat session of the workspace: the message list, the request in flight, the approvals, the
// stored chats and the connection greeting, wired to the agent, routing and the companion.
import { createContext, useContext, useMemo, useSyncExternalStore } from 'react';
import { commands } from '../../lib/bridge';
import type { Language } from '../../shell/i18n/translations';
import type { CheckpointRef } from '../checkpoints/checkpoint_file';
import type { CheckpointHost } from '../checkpoints/checkpoint_store';
import { bridgeCheckpointHost, createCheckpoints, type Checkpoints } from '../checkpoints/checkpoints';
import { CHECKPOINT_TEXTS } from '../checkpoints/texts';
import type { UndoOutcome } from '../checkpoints/undo';
import { createAnswerCheckpoints, type UndoHooks } from './answer_checkpoints';
import { providerStore } from '../providers/store';
import { createApprovals, type Approvals } from './approvals';
import { createChatList, type ChatList, type ChatState } from './chat_state';
import { createChatSync, type ChatApi } from './chat_sync';
import { CONNECTING_MARK, greetingText, shortGreetingText, type Greeting } from './chat_texts';
import { checkConnection, listServedModels } from './connection_check';
import { oncePerFrame } from './once_per_frame';
import { newestAnswerHtml } from './html_blocks';
import type { ChatMessage } from './message';
import { selectionContext } from './selection_context';
import { createRequestControl, type RequestControl } from './send_request';
import { productSendDeps, type ChatWorkspace } from './session_requests';
import { companionChatApi, storedChats, type StoredChats } from './stored_chats';

export type { ChatWorkspace };

/** What undo needs from the workspace; without it nothing counts as unsaved and nothing refreshes. */
export interface UndoWorkspace extends Partial<Pick<UndoHooks, 'unsavedFiles' | 'filesRestored'>> {
  language?(): Language;
}

export interface ChatSession extends RequestControl, StoredChats {
  list: ChatList;
  approvals: Approvals;
  post(message: ChatMessage): number;
  greet(greeting: Greeting): void;
  checkConnection(): Promise<void>;
  newChat(): void;
  /** Holds the editor selection for the next request and says so in the chat. */
  attachSelection(fileName: string, text: string): void;
  clearSelection(): void;
  scanModels(): Promise<void>;
  attachFile(path: string): void;
  removeAttachedFile(path: string): void;
  filePaths(): string[];
  checkpoints: Checkpoints;
  /** Undoes the changes of the request whose answer holds `ref`; changed files stop it unless confirmed. */
  undo(ref: CheckpointRef, confirmed: boolean): Promise<UndoOutcome>;
}

export function createChatSession(
  workspace: ChatWorkspace & UndoWorkspace,
  api: ChatApi = companionChatApi,
  checkpointHost: CheckpointHost = bridgeCheckpointHost,
): ChatSession {
  const list = createChatList();
  const { store } = list;
  const approvals = createApprovals();
  let generation = 0;

  const sync = createChatSync(api, {
    currentId: () => store.get().currentChatId,
    generation: () => generation,
    created: (record) => store.set({ currentChatId: record._id, history: [record, ...store.get().history] }),
  });

  const setThinking = (on: boolean) => {
    const was = store.get().isAiThinking;
    if (was === on) return;
    store.set({ isAiThinking: on });
    if (was && !on && store.get().messages.length > 1) void sync.push(store.get().messages);
  };

  const checkpointTexts = () => CHECKPOINT_TEXTS[workspace.language?.() ?? 'es-LA'];
  const checkpoints = createCheckpoints({ host: checkpointHost, texts: checkpointTexts });
  const answers = createAnswerCheckpoints(list, checkpoints, {
    unsavedFiles: () => workspace.unsavedFiles?.() ?? new Set(),
    filesRestored: async (files) => workspace.filesRestored?.(files),
    store: () => void sync.push(store.get().messages),
  });
  const control = createRequestControl(answers.sendDeps(productSendDeps(answers.list, setThinking, answers.workspace(workspace), approvals)));

  // A request that ends is stored whole: its answer streams in after the thinking flag went off,
  // so the synchronisation at that moment holds at most the answer's first piece. A request that
  // ends with HTML in its answer shows that HTML in the preview pane.
  let wasRunning = false;
  store.subscribe((state) => {
    if (wasRunning && !state.running) {
      if (state.messages.length > 1) void sync.push(state.messages);
      const html = newestAnswerHtml(state.messages);
      if (html) workspace.previewHtml(html);
    }
    wasRunning = state.running;
  });

  const greet = (greeting: Greeting) => {
    const { messages } = store.get();
    if (messages.length === 1 && messages[0].text.includes(CONNECTING_MARK)) list.replace([{ role: 'ai', text: greetingText(greeting) }]);
    else list.post({ role: 'ai', text: shortGreetingText(greeting) });
  };

  const leaveChat = (messages: ChatMessage[], id: string | null) => {
    generation++;
    list.replace(messages);
    store.set({ currentChatId: id });
  };

  return {
    ...control,
    ...storedChats(store, api, leaveChat),
    stop() {
      control.stop();
      approvals.declineAll();
    },
    list,
    approvals,
    post: (message) => list.post(message),
    greet,
    checkConnection: () =>
      checkConnection({
        providers: providerStore,
        listModels: listServedModels,
        saveRecord: (record) => commands.saveAiConfig(record),
        greet,
      }),
    newChat: () => leaveChat([], null),
    attachSelection(fileName, text) {
      const { context, notice } = selectionContext(fileName, text);
      store.set({ selection: context });
      list.post({ role: 'ai', text: notice });
    },
    clearSelection: () => store.set({ selection: null }),
    attachFile(path) {
      const { attachedFiles } = store.get();
      if (!attachedFiles.includes(path)) store.set({ attachedFiles: [...attachedFiles, path] });
    },
    filePaths: () => workspace.filePaths(),
    checkpoints,
    undo: (ref, confirmed) => answers.undo(ref, confirmed),
    removeAttachedFile: (path) => store.set({ attachedFiles: store.get().attachedFiles.filter((p) => p !== path) }),
    async scanModels() {
      store.set({ isScanningModels: true });
      try {
        await workspace.scanModels();
      } finally {
        store.set({ isScanningModels: false });
      }
    },
  };
}

export const ChatSessionContext = createContext<ChatSession | null>(null);

export function useChatSession(): ChatSession {
  const session = useContext(ChatSessionContext);
  if (!session) throw new Error('useChatSession outside the workspace');
  return session;
}

export function useChatState(session: ChatSession): ChatState {
  const { store } = session.list;
  const subscribe = useMemo(() => oncePerFrame(store.subscribe), [store]);
  return useSyncExternalStore(subscribe, store.get);
}
