// The stored chats beside the chat: open one, rename it (double-click), archive it.
import { chatTexts } from './chat_texts';
import { useChatSession, useChatState } from './chat_session';

export function ChatHistory({ onClose }: { onClose(): void }) {
  const session = useChatSession();
  const { history, currentChatId } = useChatState(session);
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
              onClick={() => void session.openChat(entry._id).then(onClose)}
              onDoubleClick={() => {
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
