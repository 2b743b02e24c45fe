import { describe, expect, it, vi } from 'vitest';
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
  semanticSearch: async () => '',
  isCodeMode: () => true,
  scanModels: async () => {},
  filePaths: () => [],
  previewHtml: () => {},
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

  it('a held selection goes in front of the next request only, and its notice is shown', () => {
    const chat = createChatSession(workspace, recordingApi().api);
    chat.attachSelection('util.ts', 'const a = 1;\nconst b = 2;');
    expect(chat.list.store.get().selection?.badge).toBe('util.ts · 2 líneas seleccionadas');
    expect(chat.list.store.get().messages.at(-1)?.text).toBe('📎 Contexto adjunto: **util.ts** (2 líneas). Escribe tu pregunta.');
    chat.clearSelection();
    expect(chat.list.store.get().selection).toBeNull();
  });

  it('the end of a request stores the answer that streamed in after the thinking flag went off', async () => {
    const { api, puts } = recordingApi();
    const chat = createChatSession(workspace, api);
    chat.list.replace([{ role: 'user', text: 'hola' }]);
    chat.list.store.set({ running: true });
    const answer = chat.post({ role: 'ai', text: '' });
    chat.list.update(answer, { role: 'ai', text: 'Respuesta completa.' });
    chat.list.store.set({ running: false });
    await vi.waitFor(() => expect(puts.at(-1)?.map((m) => m.text)).toEqual(['hola', 'Respuesta completa.']));
  });

  it('"Nuevo" empties the chat and forgets its stored id', async () => {
    const { api } = recordingApi();
    const chat = createChatSession(workspace, api);
    chat.list.store.set({ currentChatId: 'viejo' });
    chat.newChat();
    expect(chat.list.store.get()).toMatchObject({ messages: [], currentChatId: null });
  });

  it.each([
    ['the current chat: the chat is emptied', 'a', [], null],
    ['another chat: the chat stays', 'b', ['hola'], 'a'],
  ])('archiving %s', async (_case, archived, texts, currentAfter) => {
    const fetchMock = vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response('{}', { status: 200 }));
    const chat = createChatSession(workspace, recordingApi().api);
    chat.list.replace([{ role: 'user', text: 'hola' }]);
    chat.list.store.set({ currentChatId: 'a', history: [{ _id: 'a' }, { _id: 'b' }] });
    await chat.archiveChat(archived);
    expect(fetchMock.mock.calls[0][1]?.method).toBe('DELETE');
    expect(String(fetchMock.mock.calls[0][0])).toMatch(new RegExp(`/api/chats/${archived}$`));
    expect(chat.list.store.get().history.map((h) => h._id)).toEqual(['a', 'b'].filter((id) => id !== archived));
    expect(chat.list.store.get().messages.map((m) => m.text)).toEqual(texts);
    expect(chat.list.store.get().currentChatId).toBe(currentAfter);
  });
});
