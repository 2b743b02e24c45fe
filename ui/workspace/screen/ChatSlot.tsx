// Where the chat goes: for now a clear note that it comes later, and the workspace's messages.
import { useEffect, useRef } from 'react';
import { useChatNotes, type ChatNotes } from './chat_notes';
import { useTexts } from './texts';

export function ChatSlot({ notes }: { notes: ChatNotes }) {
  const text = useTexts();
  const list = useChatNotes(notes);
  const logRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const log = logRef.current;
    if (log) log.scrollTop = log.scrollHeight;
  }, [list]);

  return (
    <div className="kw-chat-slot">
      <p className="kw-chat-later">{text.chatLater}</p>
      <div className="kw-chat-notes" role="log" data-testid="chat-notes" ref={logRef}>
        {list.map((note, index) => (
          <p key={index} className={`kw-note kw-note-${note.role}`}>
            {note.text}
          </p>
        ))}
      </div>
    </div>
  );
}
