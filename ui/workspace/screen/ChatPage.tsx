// Mode "ai": the explorer beside the chat page.
import { Explorer } from '../session/Explorer';
import type { ProjectSession } from '../session/session_api';
import type { ChatNotes } from './chat_notes';
import { ChatSlot } from './ChatSlot';
import { useTexts } from './texts';

export function ChatPage({ session, narrow }: { session: ProjectSession; notes?: ChatNotes; narrow: boolean }) {
  const text = useTexts();
  return (
    <div className="kw-chat-layout">
      {!narrow && (
        <div className="kw-explorer-col">
          <Explorer session={session} />
        </div>
      )}
      <section className="kw-chat-page">
        <h1 className="kw-chat-title">{text.chatTitle}</h1>
        <ChatSlot fullHeight />
      </section>
    </div>
  );
}
