// The input line: Enter sends, Shift+Enter starts a new line; while the assistant works the line
// is disabled and the stop button ends the request.
import { useState } from 'react';
import { chatTexts } from './chat_texts';

export interface ChatInputProps {
  busy: boolean;
  onSend(text: string): void;
  onStop(): void;
}

export function ChatInput({ busy, onSend, onStop }: ChatInputProps) {
  const [text, setText] = useState('');
  const send = () => {
    if (busy || !text.trim()) return;
    onSend(text.trim());
    setText('');
  };
  return (
    <div className="kc-input">
      <textarea
        className="kc-line"
        rows={2}
        value={text}
        disabled={busy}
        placeholder={chatTexts.placeholder}
        aria-label={chatTexts.placeholder}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && !e.shiftKey && !e.nativeEvent.isComposing) {
            e.preventDefault();
            send();
          }
        }}
      />
      {busy ? (
        <button type="button" className="kc-stop" title={chatTexts.stopTitle} onClick={onStop}>
          ■ {chatTexts.stop}
        </button>
      ) : (
        <button type="button" className="kc-send" disabled={!text.trim()} onClick={send}>
          {chatTexts.send}
        </button>
      )}
    </div>
  );
}
