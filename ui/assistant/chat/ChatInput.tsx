// The input line: Enter sends, Shift+Enter starts a new line, "@" opens the project's files to
// attach; while the assistant works the line is disabled and the stop button ends the request.
import { useMemo, useRef, useState } from 'react';
import { mentionMatches, mentionQuery, withoutMention } from './attached_files';
import { chatTexts } from './chat_texts';

export interface ChatInputProps {
  busy: boolean;
  onSend(text: string): void;
  onStop(): void;
  filePaths(): string[];
  attachedFiles: readonly string[];
  onAttachFile(path: string): void;
  onRemoveAttachedFile(path: string): void;
}

const fileName = (path: string) => path.split(/[\\/]/).pop() ?? path;

export function ChatInput({ busy, onSend, onStop, filePaths, attachedFiles, onAttachFile, onRemoveAttachedFile }: ChatInputProps) {
  const [text, setText] = useState('');
  const lineRef = useRef<HTMLTextAreaElement>(null);
  const query = mentionQuery(text);
  const matches = useMemo(() => (query === null ? [] : mentionMatches(filePaths(), query)), [query, filePaths]);
  const mentionOpen = matches.length > 0;

  const send = () => {
    if (busy || !text.trim()) return;
    onSend(text.trim());
    setText('');
  };
  const choose = (path: string) => {
    onAttachFile(path);
    setText(withoutMention(text));
    lineRef.current?.focus();
  };

  return (
    <div className="kc-input-area">
      {attachedFiles.length > 0 && (
        <div className="kc-chips">
          {attachedFiles.map((path) => (
            <span key={path} className="kc-chip" title={path}>
              @{fileName(path)}
              <button type="button" className="kc-chip-x" aria-label={chatTexts.removeFile(fileName(path))} onClick={() => onRemoveAttachedFile(path)}>
                ✕
              </button>
            </span>
          ))}
        </div>
      )}
      {mentionOpen && (
        <ul className="kc-mentions" role="listbox" aria-label={chatTexts.mentionList}>
          {matches.map((path) => (
            <li key={path} role="option" aria-selected={false} onMouseDown={(e) => e.preventDefault()} onClick={() => choose(path)}>
              📄 {path}
            </li>
          ))}
        </ul>
      )}
      <div className="kc-input">
        <textarea
          ref={lineRef}
          className="kc-line"
          rows={2}
          value={text}
          disabled={busy}
          placeholder={chatTexts.placeholder}
          aria-label={chatTexts.placeholder}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== 'Enter' || e.shiftKey || e.nativeEvent.isComposing) return;
            e.preventDefault();
            // With the file list open, Enter takes its first file instead of sending.
            if (mentionOpen) choose(matches[0]);
            else send();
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
    </div>
  );
}
