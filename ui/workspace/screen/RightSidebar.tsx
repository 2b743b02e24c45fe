// The code layout's right sidebar: the agent's header and the chat slot.
import { History, Plus } from 'lucide-react';
import type { ChatNotes } from './chat_notes';
import { ChatSlot } from './ChatSlot';
import { useTexts } from './texts';

export function RightSidebar({ width, notes }: { width: number; notes: ChatNotes }) {
  const text = useTexts();
  return (
    <aside className="kw-sidebar" data-testid="right-sidebar" style={{ width }}>
      <div className="kw-sidebar-head">
        <span className="kw-sidebar-title">{text.agentTitle}</span>
        <div className="kw-sidebar-actions">
          <button type="button" className="kw-btn" disabled title={`${text.newThreadTitle} — ${text.later}`}>
            <Plus size={13} aria-hidden />
            {text.newThread}
          </button>
          <button
            type="button"
            className="kw-icon-btn"
            disabled
            title={`${text.historyTitle} — ${text.later}`}
            aria-label={text.historyTitle}
          >
            <History size={15} />
          </button>
        </div>
      </div>
      <ChatSlot notes={notes} />
    </aside>
  );
}
