// The code layout's right sidebar: the agent's header, the stored chats and the chat.
import { History, Plus } from 'lucide-react';
import { useState } from 'react';
import { useChatSession } from '../../assistant/chat/chat_session';
import { ChatHistory } from '../../assistant/chat/ChatHistory';
import { ChatSlot } from './ChatSlot';
import { useTexts } from './texts';

export function RightSidebar({ width }: { width: number }) {
  const text = useTexts();
  const chat = useChatSession();
  const [historyOpen, setHistoryOpen] = useState(false);
  return (
    <aside className="kw-sidebar" data-testid="right-sidebar" style={{ width }}>
      <div className="kw-sidebar-head">
        <span className="kw-sidebar-title">{text.agentTitle}</span>
        <div className="kw-sidebar-actions">
          <button type="button" className="kw-btn" title={text.newThreadTitle} onClick={chat.newChat}>
            <Plus size={13} aria-hidden />
            {text.newThread}
          </button>
          <button
            type="button"
            className="kw-icon-btn"
            title={text.historyTitle}
            aria-label={text.historyTitle}
            aria-pressed={historyOpen}
            onClick={() => setHistoryOpen(!historyOpen)}
          >
            <History size={15} />
          </button>
        </div>
      </div>
      {historyOpen && <ChatHistory onClose={() => setHistoryOpen(false)} />}
      <ChatSlot />
    </aside>
  );
}
