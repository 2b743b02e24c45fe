// The chat's state: the message list (each message with an id the agent updates it by), the
// thinking and running flags, the current chat record and the history list.
import { createStore, type Store } from '../providers/store';
import { INITIAL_TEXT } from './chat_texts';
import type { ChatMessage } from './message';
import type { SelectionContext } from './selection_context';

export interface ChatRecordSummary {
  _id: string;
  title?: string;
  tags?: string[];
}

export interface ChatState {
  messages: ChatMessage[];
  /** Parallel to `messages`. */
  ids: number[];
  isAiThinking: boolean;
  running: boolean;
  currentChatId: string | null;
  history: ChatRecordSummary[];
  memory: string;
  /** The editor selection for the next request, until sent or dropped. */
  selection: SelectionContext | null;
  isSwarmMode: boolean;
  isContinuousMode: boolean;
  isScanningModels: boolean;
  /** Project paths attached with "@" for the next request, no duplicates. */
  attachedFiles: string[];
  useWebSearch: boolean;
  useCollectiveMemory: boolean;
  /** Data URLs for the next request that reaches the agent. */
  attachedImages: string[];
}

export function initialChatState(): ChatState {
  return {
    messages: [{ role: 'ai', text: INITIAL_TEXT }],
    ids: [0],
    isAiThinking: false,
    running: false,
    currentChatId: null,
    history: [],
    memory: '',
    selection: null,
    isSwarmMode: false,
    isContinuousMode: false,
    isScanningModels: false,
    attachedFiles: [],
    useWebSearch: false,
    useCollectiveMemory: false,
    attachedImages: [],
  };
}

export interface ChatList {
  store: Store<ChatState>;
  post(message: ChatMessage): number;
  update(id: number, message: ChatMessage): void;
  replace(messages: ChatMessage[]): void;
}

export function createChatList(store: Store<ChatState> = createStore(initialChatState())): ChatList {
  let nextId = Math.max(0, ...store.get().ids) + 1;
  const replace = (messages: ChatMessage[]) => store.set({ messages, ids: messages.map(() => nextId++) });
  return {
    store,
    post(message) {
      const id = nextId++;
      const { messages, ids } = store.get();
      store.set({ messages: [...messages, message], ids: [...ids, id] });
      return id;
    },
    update(id, message) {
      const { messages, ids } = store.get();
      const at = ids.indexOf(id);
      // A message dropped meanwhile ("Nuevo", another chat opened) takes no late pieces.
      if (at < 0) return;
      store.set({ messages: messages.map((m, i) => (i === at ? message : m)) });
    },
    replace,
  };
}
