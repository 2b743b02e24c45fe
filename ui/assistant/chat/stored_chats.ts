// The user's chats and long-term memory in the companion: the history list, opening, renaming
// and archiving a thread.
import { companionJson } from '../../lib/companion';
import { readSession } from '../../lib/session';
import type { Store } from '../providers/store';
import type { ChatRecordSummary, ChatState } from './chat_state';
import type { ChatApi } from './chat_sync';
import type { ChatMessage } from './message';

const chatPath = (id: string) => `/api/chats/${encodeURIComponent(id)}`;

export const companionChatApi: ChatApi = {
  hasSession: () => readSession() !== null,
  create: (firstMessage) => companionJson<ChatRecordSummary>('/api/chats', { body: { firstMessage } }),
  saveMessages: async (id, messages) => {
    await companionJson(chatPath(id), { method: 'PUT', body: { messages } });
  },
};

export function memoryText(body: unknown): string {
  const memories = (body as { memories?: { keyFact?: unknown }[] } | null)?.memories;
  if (!Array.isArray(memories)) return '';
  return memories.map((m) => m?.keyFact).filter((f): f is string => typeof f === 'string').join('. ');
}

export interface StoredChats {
  /** History list and long-term memory. */
  loadStored(): Promise<void>;
  openChat(id: string): Promise<void>;
  renameChat(id: string, title: string): Promise<void>;
  /** Deletes the stored chat; the current one leaves an empty chat behind. */
  archiveChat(id: string): Promise<void>;
}

/** `leaveChat` replaces the shown chat and its current id. */
export function storedChats(store: Store<ChatState>, api: ChatApi, leaveChat: (messages: ChatMessage[], id: string | null) => void): StoredChats {
  return {
    async loadStored() {
      if (!api.hasSession()) return;
      const [chats, memory] = await Promise.allSettled([companionJson<ChatRecordSummary[]>('/api/chats'), companionJson<unknown>('/api/memory')]);
      if (chats.status === 'fulfilled' && Array.isArray(chats.value)) store.set({ history: chats.value });
      else if (chats.status === 'rejected') console.error('Historial no disponible:', chats.reason);
      if (memory.status === 'fulfilled') store.set({ memory: memoryText(memory.value) });
    },
    async openChat(id) {
      try {
        const record = await companionJson<{ messages?: ChatMessage[] }>(chatPath(id));
        leaveChat(Array.isArray(record?.messages) ? record.messages : [], id);
      } catch (error) {
        console.error('No se pudo abrir el chat:', error);
      }
    },
    async renameChat(id, title) {
      try {
        await companionJson(chatPath(id), { method: 'PUT', body: { title } });
        store.set({ history: store.get().history.map((entry) => (entry._id === id ? { ...entry, title } : entry)) });
      } catch (error) {
        console.error('No se pudo renombrar el chat:', error);
      }
    },
    async archiveChat(id) {
      try {
        await companionJson(chatPath(id), { method: 'DELETE' });
      } catch (error) {
        console.error('No se pudo archivar el chat:', error);
        return;
      }
      store.set({ history: store.get().history.filter((entry) => entry._id !== id) });
      if (store.get().currentChatId === id) leaveChat([], null);
    },
  };
}
