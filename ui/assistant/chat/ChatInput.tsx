// The input line: Enter sends, Shift+Enter starts a new line, "@" opens the project's files to
// attach; while the assistant works the line is disabled and the stop button ends the request.
import { useMemo, useRef, useState } from 'react';
import { mentionMatches, mentionQuery, withoutMention } from './attached_files';
import { chatTexts } from './chat_texts';
import { ImageThumbs } from './ImageThumbs';
import { VoiceButton } from './VoiceButton';

export interface ChatInputProps {
  busy: boolean;
  onSend(text: string): void;
  onStop(): void;
  filePaths(): string[];
  attachedFiles: readonly string[];
  onAttachFile(path: string): void;
  onRemoveAttachedFile(path: string): void;
  /** Absent where images cannot be attached (the "ai" mode). */
  attachedImages?: readonly string[];
  onRemoveAttachedImage?: (index: number) => void;
}

const fileName = (path: string) => path.split(/[\\/]/).pop() ?? path;

export function ChatInput(props: ChatInputProps) {
  const { busy, onSend, onStop, filePaths, attachedFiles, onAttachFile, onRemoveAttachedFile, attachedImages = [] } = props;
  const [text, setText] = useState('');
  const lineRef = useRef<HTMLTextAreaElement>(null);
  const query = mentionQuery(text);
  const matches = useMemo(() => (query === null ? [] : mentionMatches(filePaths(), query)), [query, filePaths]);
  const mentionOpen = matches.length > 0;

  const canSend = !!text.trim() || attachedImages.length > 0;
  const send = () => {
    if (busy || !canSend) return;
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
      {props.onRemoveAttachedImage && <ImageThumbs images={attachedImages} onRemove={props.onRemoveAttachedImage} />}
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
        <VoiceButton disabled={busy} onText={(spoken) => setText((line) => (line ? `${line} ${spoken}` : spoken))} />
        {busy ? (
          <button type="button" className="kc-stop" title={chatTexts.stopTitle} onClick={onStop}>
            ■ {chatTexts.stop}
          </button>
        ) : (
          <button type="button" className="kc-send" disabled={!canSend} onClick={send}>
            {chatTexts.send}
          </button>
        )}
      </div>
    </div>
  );
}
