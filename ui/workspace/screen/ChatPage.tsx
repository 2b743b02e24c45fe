// Mode "ai": the explorer beside the chat page.
import { ActiveSkills } from '../../agents/skills/ActiveSkills';
import { Explorer } from '../session/Explorer';
import type { ProjectSession } from '../session/session_api';
import { ChatSlot } from './ChatSlot';
import { useTexts } from './texts';

export function ChatPage({ session, narrow }: { session: ProjectSession; narrow: boolean }) {
  const text = useTexts();
  return (
    <div className="kw-chat-layout">
      {!narrow && (
        <div className="kw-explorer-col">
          <Explorer session={session} />
        </div>
      )}
      <section className="kw-chat-page">
        <div className="kw-chat-heading">
          <h1 className="kw-chat-title">{text.chatTitle}</h1>
          <ActiveSkills />
        </div>
        <ChatSlot fullHeight />
      </section>
    </div>
  );
}
