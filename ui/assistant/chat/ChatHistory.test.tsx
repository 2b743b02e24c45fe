import { act, fireEvent, render, screen } from '@testing-library/react';
import { ChatHistory, DOUBLE_CLICK_MS } from './ChatHistory';
import { ChatSessionContext, createChatSession, type ChatWorkspace } from './chat_session';

function shownHistory() {
  const session = createChatSession({} as ChatWorkspace);
  session.list.store.set({ history: [{ _id: 'h1', title: 'Hilo viejo' }] });
  const openChat = vi.spyOn(session, 'openChat').mockResolvedValue();
  const renameChat = vi.spyOn(session, 'renameChat').mockResolvedValue();
  const onClose = vi.fn();
  render(
    <ChatSessionContext.Provider value={session}>
      <ChatHistory onClose={onClose} />
    </ChatSessionContext.Provider>,
  );
  return { entry: screen.getByRole('button', { name: 'Hilo viejo' }), openChat, renameChat, onClose };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('history entries', () => {
  it('a click opens the chat and closes the panel once the double-click interval has passed', async () => {
    const { entry, openChat, onClose } = shownHistory();
    fireEvent.click(entry, { detail: 1 });
    expect(openChat).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(DOUBLE_CLICK_MS));
    expect(openChat).toHaveBeenCalledWith('h1');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('a double-click renames without opening the chat', async () => {
    const { entry, openChat, renameChat, onClose } = shownHistory();
    vi.spyOn(window, 'prompt').mockReturnValue('  Hilo nuevo ');
    fireEvent.click(entry, { detail: 1 });
    fireEvent.click(entry, { detail: 2 });
    fireEvent.doubleClick(entry, { detail: 2 });
    await act(() => vi.advanceTimersByTimeAsync(DOUBLE_CLICK_MS * 2));
    expect(window.prompt).toHaveBeenCalledWith('Renombrar Hilo Neural:', 'Hilo viejo');
    expect(renameChat).toHaveBeenCalledWith('h1', 'Hilo nuevo');
    expect(openChat).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
  });
});
