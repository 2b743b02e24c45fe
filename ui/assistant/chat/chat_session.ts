// One chat session of the workspace: the message list, the request in flight, the approvals, the
// stored chats and the connection greeting, wired to the agent, routing and the companion.
import { createContext, useContext, useSyncExternalStore } from 'react';
import { commands } from '../../lib/bridge';
import { companionFetch, companionJson } from '../../lib/companion';
import { readSession } from '../../lib/session';
import { productAgentDeps, runAgent } from '../agent';
import type { AgentWorkspace, ProjectFacts } from '../agent/types';
import { routeRequest, routingStrategyStore } from '../routing';
import type { LocalOllamaState } from '../routing/types';
import { generateOnce } from '../providers/generate_once';
import { generateImage } from '../providers/image';
import { providerStore } from '../providers/store';
import { createApprovals, type Approvals } from './approvals';
import { runChatCommand } from './chat_commands';
import { downloadBlob } from './download';
import { createChatList, type ChatList, type ChatRecordSummary, type ChatState } from './chat_state';
import { createChatSync, type ChatApi } from './chat_sync';
import { CONNECTING_MARK, greetingText, shortGreetingText, type Greeting } from './chat_texts';
import { checkConnection, listOllamaModels } from './connection_check';
import { newestAnswerHtml } from './html_blocks';
import type { ChatMessage } from './message';
import { selectionContext } from './selection_context';
import { createRequestControl, type RequestControl } from './send_request';

export interface ChatWorkspace extends AgentWorkspace {
  project(): ProjectFacts & { activeFile: string | null };
  localOllama(): LocalOllamaState;
  /** True in the code layout, whose chat bubble shows the selection context. */
  isCodeMode(): boolean;
  /** The workspace's scan: local status, connection check, model lists. */
  scanModels(): Promise<void>;
  /** Every file path of the open project, for "@" mentions. */
  filePaths(): string[];
  /** Opens HTML in the workspace's preview pane. */
  previewHtml(html: string): void;
}

export interface ChatSession extends RequestControl {
  list: ChatList;
  approvals: Approvals;
  post(message: ChatMessage): number;
  greet(greeting: Greeting): void;
  checkConnection(): Promise<void>;
  /** History list and long-term memory from the companion. */
  loadStored(): Promise<void>;
  newChat(): void;
  openChat(id: string): Promise<void>;
  renameChat(id: string, title: string): Promise<void>;
  /** Deletes the stored chat; the current one leaves an empty chat behind. */
  archiveChat(id: string): Promise<void>;
  /** Holds the editor selection for the next request and says so in the chat. */
  attachSelection(fileName: string, text: string): void;
  clearSelection(): void;
  scanModels(): Promise<void>;
  attachFile(path: string): void;
  removeAttachedFile(path: string): void;
  filePaths(): string[];
}

export const companionChatApi: ChatApi = {
  hasSession: () => readSession() !== null,
  create: (firstMessage) => companionJson<ChatRecordSummary>('/api/chats', { body: { firstMessage } }),
  saveMessages: async (id, messages) => {
    await companionJson(`/api/chats/${encodeURIComponent(id)}`, { method: 'PUT', body: { messages } });
  },
};

function memoryText(body: unknown): string {
  const memories = (body as { memories?: { keyFact?: unknown }[] } | null)?.memories;
  if (!Array.isArray(memories)) return '';
  return memories.map((m) => m?.keyFact).filter((f): f is string => typeof f === 'string').join('. ');
}

export function createChatSession(workspace: ChatWorkspace, api: ChatApi = companionChatApi): ChatSession {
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

  const control = createRequestControl({
    list,
    setThinking,
    activeRecord: () => providerStore.get().activeRecord,
    isContinuousMode: () => store.get().isContinuousMode,
    showsContextInBubble: () => workspace.isCodeMode(),
    readFile: (path) => commands.readFileContent(path),
    retrievalSwitches: () => ({ useWeb: store.get().useWebSearch, useMemory: store.get().useCollectiveMemory }),
    ragSearch: async (body) => (await companionJson<{ context?: string }>('/api/rag/search', { body }))?.context ?? '',
    runCommand: (text) =>
      runChatCommand(text, {
        post: (message) => void list.post(message),
        setThinking,
        activeRecord: () => providerStore.get().activeRecord,
        generate: (record, prompt) => generateOnce(record, prompt, { use: 'slideDeck' }),
        generateImage,
        buildDeck: async (deck) => {
          const res = await companionFetch('/api/generate/ppt', { body: deck });
          if (!res.ok) throw new Error(`HTTP error ${res.status}`);
          return res.blob();
        },
        download: downloadBlob,
      }),
    project: () => workspace.project(),
    route: (text, toolHint, hooks) => {
      const providers = providerStore.get();
      return routeRequest(
        {
          text,
          toolHint,
          activeRecord: providers.activeRecord,
          enabledConfigurations: providers.enabledConfigurations,
          swarmMode: store.get().isSwarmMode,
          availableModels: providers.availableModels,
          strategy: routingStrategyStore.get(),
          local: workspace.localOllama(),
        },
        {
          ...hooks,
          post: (message) => void list.post(message),
          appendToLast: (piece) => {
            const { messages, ids } = store.get();
            const last = messages.at(-1);
            if (last) list.update(ids[ids.length - 1], { ...last, text: last.text + piece });
          },
          setThinking: () => setThinking(true),
        },
      );
    },
    loopContext: async (body) => (await companionJson<{ context?: string }>('/api/loop/context', { body }))?.context ?? '',
    runAgent: (request, project, signal) =>
      runAgent(
        request,
        project,
        productAgentDeps({
          workspace,
          // A stopped run's late flag changes must not touch the request that follows it.
          chat: {
            post: (message) => list.post(message),
            update: (id, message) => list.update(id, message),
            setThinking: (on) => !signal.aborted && setThinking(on),
            setRunning: () => {},
          },
          approve: (question) => approvals.ask({ kind: 'shell', ...question }),
          approveOutside: (question) => approvals.ask({ kind: 'outside', ...question }),
        }),
        signal,
      ),
  });

  // A request that ends with HTML in its answer shows that HTML in the preview pane.
  let wasRunning = false;
  store.subscribe((state) => {
    if (wasRunning && !state.running) {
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
        listModels: listOllamaModels,
        saveRecord: (record) => commands.saveAiConfig(record),
        greet,
      }),
    async loadStored() {
      if (!api.hasSession()) return;
      const [chats, memory] = await Promise.allSettled([
        companionJson<ChatRecordSummary[]>('/api/chats'),
        companionJson<unknown>('/api/memory'),
      ]);
      if (chats.status === 'fulfilled' && Array.isArray(chats.value)) store.set({ history: chats.value });
      else if (chats.status === 'rejected') console.error('Historial no disponible:', chats.reason);
      if (memory.status === 'fulfilled') store.set({ memory: memoryText(memory.value) });
    },
    newChat: () => leaveChat([], null),
    async renameChat(id, title) {
      try {
        await companionJson(`/api/chats/${encodeURIComponent(id)}`, { method: 'PUT', body: { title } });
        store.set({ history: store.get().history.map((entry) => (entry._id === id ? { ...entry, title } : entry)) });
      } catch (error) {
        console.error('No se pudo renombrar el chat:', error);
      }
    },
    async archiveChat(id) {
      try {
        await companionJson(`/api/chats/${encodeURIComponent(id)}`, { method: 'DELETE' });
      } catch (error) {
        console.error('No se pudo archivar el chat:', error);
        return;
      }
      store.set({ history: store.get().history.filter((entry) => entry._id !== id) });
      if (store.get().currentChatId === id) leaveChat([], null);
    },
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
    removeAttachedFile: (path) => store.set({ attachedFiles: store.get().attachedFiles.filter((p) => p !== path) }),
    async scanModels() {
      store.set({ isScanningModels: true });
      try {
        await workspace.scanModels();
      } finally {
        store.set({ isScanningModels: false });
      }
    },
    async openChat(id) {
      try {
        const record = await companionJson<{ messages?: ChatMessage[] }>(`/api/chats/${encodeURIComponent(id)}`);
        leaveChat(Array.isArray(record?.messages) ? record.messages : [], id);
      } catch (error) {
        console.error('No se pudo abrir el chat:', error);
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
  return useSyncExternalStore(session.list.store.subscribe, session.list.store.get);
}
