import { describe, expect, it, vi } from 'vitest';
import type { ChatRecordSummary } from './chat_state';
import { createChatSync, type ChatApi } from './chat_sync';
import type { ChatMessage } from './message';

const user = (text: string): ChatMessage => ({ role: 'user', text });
const ai = (text: string): ChatMessage => ({ role: 'ai', text });

/** A companion whose answers are released by the test, recording what reached it in order. */
function slowCompanion() {
  const received: string[] = [];
  const stored = new Map<string, ChatMessage[]>();
  const pending: (() => void)[] = [];
  const later = <T>(value: () => T) =>
    new Promise<T>((resolve) => pending.push(() => resolve(value())));
  const api: ChatApi = {
    hasSession: () => true,
    create: (firstMessage) => {
      received.push(`POST ${firstMessage}`);
      return later<ChatRecordSummary>(() => ({ _id: 'c1', title: firstMessage }));
    },
    saveMessages: (id, messages) => {
      received.push(`PUT ${id} ${messages.length}`);
      return later(() => void stored.set(id, messages));
    },
  };
  const releaseAll = async () => {
    while (pending.length || (await Promise.resolve(), pending.length)) {
      pending.shift()!();
      await new Promise((r) => setTimeout(r));
    }
  };
  return { api, received, stored, releaseAll };
}

function identity() {
  let id: string | null = null;
  let generation = 0;
  return {
    currentId: () => id,
    created: vi.fn((record: ChatRecordSummary) => (id = record._id)),
    generation: () => generation,
    leave: () => {
      generation++;
      id = null;
    },
  };
}

describe('chat synchronisation', () => {
  it('creates the chat once and stores the newest list last, however slow each answer is', async () => {
    const companion = slowCompanion();
    const who = identity();
    const sync = createChatSync(companion.api, who);
    const older = [ai('hola'), user('primera pregunta'), ai('respuesta')];
    const newer = [...older, user('segunda'), ai('otra respuesta')];
    void sync.push(older);
    const done = sync.push(newer);
    await companion.releaseAll();
    await done;
    expect(companion.received).toEqual(['POST primera pregunta', 'PUT c1 3', 'PUT c1 5']);
    expect(companion.stored.get('c1')).toEqual(newer);
    expect(who.created).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['no user message yet', [ai('hola'), ai('aviso')], 'Chat nuevo'],
    ['tool and system messages left out', [ai('hola'), { role: 'tool', text: 'leyendo', toolName: 'read_file' }, { role: 'system', text: 'RAG' }, user('q')], 'q'],
  ] as [string, ChatMessage[], string][])('%s', async (_case, messages, title) => {
    const saved: ChatMessage[][] = [];
    const created: string[] = [];
    const api: ChatApi = {
      hasSession: () => true,
      create: async (first) => (created.push(first), { _id: 'x' }),
      saveMessages: async (_id, list) => void saved.push(list),
    };
    await createChatSync(api, identity()).push(messages);
    expect(created).toEqual([title]);
    expect(saved[0].every((m) => m.role === 'user' || m.role === 'ai')).toBe(true);
  });

  it('sends nothing without a session, and a chat left before its turn came is not stored', async () => {
    const calls: string[] = [];
    const api = (session: boolean): ChatApi => ({
      hasSession: () => session,
      create: async () => (calls.push('POST'), { _id: 'z' }),
      saveMessages: async () => void calls.push('PUT'),
    });
    await createChatSync(api(false), identity()).push([ai('a'), user('b')]);
    const who = identity();
    const sync = createChatSync(api(true), who);
    const queued = sync.push([ai('a'), user('b')]);
    who.leave();
    await queued;
    expect(calls).toEqual([]);
  });

  it('a failure is logged and the next synchronisation still runs', async () => {
    const log = vi.fn();
    let fail = true;
    const saved: number[] = [];
    const api: ChatApi = {
      hasSession: () => true,
      create: async () => ({ _id: 'k' }),
      saveMessages: async (_id, list) => {
        if (fail) throw new Error('HTTP error 500');
        saved.push(list.length);
      },
    };
    const sync = createChatSync(api, identity(), log);
    await sync.push([ai('a'), user('b')]);
    fail = false;
    await sync.push([ai('a'), user('b'), ai('c')]);
    expect(log).toHaveBeenCalledTimes(1);
    expect(saved).toEqual([3]);
  });
});
