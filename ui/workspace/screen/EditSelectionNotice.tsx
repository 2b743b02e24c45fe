// Cmd/Ctrl+K with a file open: the inline edit box arrives later; until then this says so.
import { useEffect, useRef } from 'react';
import { useTexts } from './texts';
import { useEscapeKey } from './useEscapeKey';

export function EditSelectionNotice({ onClose }: { onClose(): void }) {
  const text = useTexts();
  const boxRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    boxRef.current?.focus();
  }, []);
  useEscapeKey(onClose);

  return (
    <div className="kw-editbox" role="dialog" aria-label={text.editBoxTitle} tabIndex={-1} ref={boxRef}>
      <div className="kw-editbox-title">{text.editBoxTitle}</div>
      <p className="kw-dim">{text.later}</p>
      <div className="kw-editbox-hint">{text.editBoxClose}</div>
    </div>
  );
}
