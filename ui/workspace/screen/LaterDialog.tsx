// One dialog for features that arrive in a later version (MCP Store, analytics, settings).
import { X } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { useTexts } from './texts';
import { useEscapeKey } from './useEscapeKey';

export function LaterDialog({ title, onClose }: { title: string; onClose(): void }) {
  const text = useTexts();
  const closeRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    closeRef.current?.focus();
  }, []);
  useEscapeKey(onClose);

  return (
    <div className="kw-overlay" onClick={onClose}>
      <div
        className="kw-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="kw-later-title"
        onClick={(event) => event.stopPropagation()}
      >
        <div className="kw-dialog-head">
          <h2 id="kw-later-title">{title}</h2>
          <button ref={closeRef} type="button" className="kw-icon-btn" title={text.close} aria-label={text.close} onClick={onClose}>
            <X size={16} />
          </button>
        </div>
        <p className="kw-dim">{text.later}</p>
      </div>
    </div>
  );
}
