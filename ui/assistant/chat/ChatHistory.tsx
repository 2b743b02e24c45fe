// The stored chats beside the chat: open one, rename it (double-click), archive it.
import { useEffect, useRef, type MouseEvent } from 'react';
import { chatTexts } from './chat_texts';
import { useChatSession, useChatState } from './chat_session';

// Opening a chat closes the panel, so the open that a double-click's first click starts waits
// out the double-click interval: the second click still finds the entry and renames it.
export const DOUBLE_CLICK_MS = 300;

export function ChatHistory({ onClose }: { onClose(): void }) {
  const session = useChatSession();
  const { history, currentChatId } = useChatState(session);
  const pendingOpen = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(pendingOpen.current), []);

  const open = (id: string) => void session.openChat(id).then(onClose);
  const onEntryClick = (event: MouseEvent, id: string) => {
    window.clearTimeout(pendingOpen.current);
    if (event.detail === 0) open(id); // the keyboard: no double-click to wait for
    else if (event.detail === 1) pendingOpen.current = window.setTimeout(() => open(id), DOUBLE_CLICK_MS);
  };

  return (
    <nav className="kc-history" aria-label={chatTexts.timeline}>
      <h3>{chatTexts.timeline}</h3>
      {history.length === 0 && <p className="kw-dim">{chatTexts.noThreads}</p>}
      <ul>
        {history.map((entry) => (
          <li key={entry._id} className={`kc-history-entry${entry._id === currentChatId ? ' kc-current' : ''}`}>
            <button
              type="button"
              className="kc-history-open"
              onClick={(event) => onEntryClick(event, entry._id)}
              onDoubleClick={() => {
                window.clearTimeout(pendingOpen.current);
                const title = window.prompt(chatTexts.renamePrompt, entry.title ?? '')?.trim();
                if (title) void session.renameChat(entry._id, title);
              }}
            >
              <span className="kc-history-title">{entry.title}</span>
              {(entry.tags ?? []).slice(0, 2).map((tag) => (
                <span key={tag} className="kc-tool-badge">
                  {tag}
                </span>
              ))}
            </button>
            <button
              type="button"
              className="kc-chip-x"
              title={chatTexts.archive}
              aria-label={chatTexts.archive}
              onClick={() => {
                if (window.confirm(chatTexts.archiveQuestion)) void session.archiveChat(entry._id);
              }}
            >
              ✕
            </button>
          </li>
        ))}
      </ul>
    </nav>
  );
}
