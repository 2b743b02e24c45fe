// Storing chats in the companion. Synchronisations run one after another, each sending the whole
// list it was given, so the stored list is always the newest one handed over.
import type { ChatRecordSummary } from './chat_state';
import type { ChatMessage } from './message';

/** The companion's chat endpoints (companionJson in the product; throws on any failure). */
export interface ChatApi {
  hasSession(): boolean;
  create(firstMessage: string): Promise<ChatRecordSummary>;
  saveMessages(id: string, messages: ChatMessage[]): Promise<void>;
}

export interface ChatIdentity {
  currentId(): string | null;
  /** The new record of a chat stored for the first time. */
  created(record: ChatRecordSummary): void;
  /** Changes when the chat is emptied or another one is opened. */
  generation(): number;
}

const STORED_ROLES = new Set<string>(['user', 'ai', 'assistant']);

export function storedMessages(messages: readonly ChatMessage[]): ChatMessage[] {
  return messages.filter((m) => STORED_ROLES.has(m.role));
}

export function firstUserText(messages: readonly ChatMessage[]): string {
  return messages.find((m) => m.role === 'user')?.text ?? 'Chat nuevo';
}

export interface ChatSync {
  /** Queues the storing of this list; resolves when it (and all before it) are done. */
  push(messages: readonly ChatMessage[]): Promise<void>;
}

export function createChatSync(api: ChatApi, identity: ChatIdentity, log: (error: unknown) => void = console.error): ChatSync {
  let queue: Promise<void> = Promise.resolve();

  async function store(messages: ChatMessage[], generation: number): Promise<void> {
    // A list of a chat that was left meanwhile must not land on the chat that replaced it.
    if (!api.hasSession() || generation !== identity.generation()) return;
    let id = identity.currentId();
    if (!id) {
      const record = await api.create(firstUserText(messages));
      if (generation !== identity.generation()) return;
      identity.created(record);
      id = record._id;
    }
    await api.saveMessages(id, storedMessages(messages));
  }

  return {
    push(messages) {
      const snapshot = [...messages];
      const generation = identity.generation();
      queue = queue.then(() => store(snapshot, generation)).catch(log);
      return queue;
    },
  };
}
