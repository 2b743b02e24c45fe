import { describe, expect, it } from 'vitest';
import { createChatSession, type ChatWorkspace } from './chat_session';
import type { ChatApi } from './chat_sync';
import { greetingText, shortGreetingText, type Greeting } from './chat_texts';
import type { ChatMessage } from './message';

const workspace: ChatWorkspace = {
  openProject: async () => {},
  openFile: async () => {},
  proposeReview: async () => {},
  project: () => ({ path: '', index: null, topLevelNames: [], activeFile: null }),
  localOllama: () => ({ status: 'offline', models: [] }),
};

function recordingApi() {
  const puts: ChatMessage[][] = [];
  const api: ChatApi = {
    hasSession: () => true,
    create: async () => ({ _id: 'n1', title: 't' }),
    saveMessages: async (_id, messages) => void puts.push(messages),
  };
  return { api, puts };
}

const GREETING: Greeting = { kind: 'B', name: 'Ollama (Local)', model: 'llama3' };

describe('chat session', () => {
  it('the first greeting replaces the placeholder, later ones append the short line', () => {
    const chat = createChatSession(workspace, recordingApi().api);
    chat.greet(GREETING);
    chat.greet(GREETING);
    expect(chat.list.store.get().messages.map((m) => m.text)).toEqual([greetingText(GREETING), shortGreetingText(GREETING)]);
  });

  it('"Nuevo" empties the chat and forgets its stored id', async () => {
    const { api } = recordingApi();
    const chat = createChatSession(workspace, api);
    chat.list.store.set({ currentChatId: 'viejo' });
    chat.newChat();
    expect(chat.list.store.get()).toMatchObject({ messages: [], currentChatId: null });
  });
});
