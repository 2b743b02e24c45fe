// Cmd/Ctrl+K: rewrite the selection (or the whole file) from an instruction; the answer streams
// into the editor as a pending review that Enter accepts and Escape rejects.
import { useEffect, useRef, useState } from 'react';
import { fill, useTexts } from './texts';
import { useEscapeKey } from './useEscapeKey';

export interface EditSelectionOps {
  /** Lines of the selection, or null when nothing is selected (the whole file is edited). */
  selectedLines(): number | null;
  /** Streams the rewrite into review mode; rejects with the failure. */
  send(instruction: string): Promise<void>;
}

export function EditSelectionBox({ ops, onClose }: { ops: EditSelectionOps; onClose(): void }) {
  const text = useTexts();
  const [instruction, setInstruction] = useState('');
  const [working, setWorking] = useState(false);
  const [lines] = useState(() => ops.selectedLines());
  const inputRef = useRef<HTMLInputElement>(null);
  const alive = useRef(true);
  useEscapeKey(onClose);

  useEffect(() => {
    inputRef.current?.focus();
    return () => {
      alive.current = false;
    };
  }, []);

  const send = async () => {
    if (working || !instruction.trim()) return;
    setWorking(true);
    try {
      await ops.send(instruction);
      if (alive.current) onClose();
    } catch (error) {
      window.alert(text.editBoxError + (error instanceof Error ? error.message : String(error)));
    } finally {
      if (alive.current) setWorking(false);
    }
  };

  return (
    <div className="kw-editbox" role="dialog" aria-label={text.editBoxTitle} data-testid="edit-box">
      <div className="kw-editbox-head">
        <span className="kw-editbox-title">{text.editBoxTitle}</span>
        <span className="kw-editbox-hint">{lines === null ? text.editBoxWholeFile : fill(text.editBoxLines, { n: String(lines) })}</span>
      </div>
      <div className="kw-editbox-row">
        <input
          ref={inputRef}
          className="kw-input kw-editbox-input"
          value={instruction}
          placeholder={text.editBoxPlaceholder}
          aria-label={text.editBoxPlaceholder}
          onChange={(event) => setInstruction(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              event.stopPropagation();
              void send();
            }
          }}
        />
        <button type="button" className="kw-btn kw-btn-accent" disabled={working || !instruction.trim()} onClick={() => void send()}>
          {working ? '...' : text.editBoxSend}
        </button>
      </div>
      {working && (
        <div className="kw-editbox-working" role="status">
          <span className="kw-spinner" aria-hidden />
          {text.editBoxWorking}
        </div>
      )}
      <div className="kw-editbox-hint">{text.editBoxClose}</div>
    </div>
  );
}
