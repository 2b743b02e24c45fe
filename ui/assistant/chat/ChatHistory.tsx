// The stored chats beside the chat: open one, or see that there are none.
import { chatTexts } from './chat_texts';
import { useChatSession, useChatState } from './chat_session';

export function ChatHistory({ onClose }: { onClose(): void }) {
  const session = useChatSession();
  const { history, currentChatId } = useChatState(session);
  return (
    <nav className="kc-history" aria-label={chatTexts.timeline}>
      <h3>{chatTexts.timeline}</h3>
      {history.length === 0 && <p className="kw-dim">{chatTexts.noThreads}</p>}
      {history.map((entry) => (
        <button
          type="button"
          key={entry._id}
          className={`kc-history-entry${entry._id === currentChatId ? ' kc-current' : ''}`}
          onClick={() => void session.openChat(entry._id).then(onClose)}
        >
          <span>{entry.title}</span>
          {(entry.tags ?? []).slice(0, 2).map((tag) => (
            <span key={tag} className="kc-tool-badge">
              {tag}
            </span>
          ))}
        </button>
      ))}
    </nav>
  );
}
