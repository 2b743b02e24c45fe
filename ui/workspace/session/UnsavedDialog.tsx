import { useEffect, useRef } from 'react';
import { useI18n } from '../../shell/i18n/I18nProvider';
import type { ProjectSession } from './session_api';
import { TEXTS, baseName } from './texts';
import { useSessionState } from './useSessionState';
import './session.css';

export function UnsavedDialog({ session }: { session: ProjectSession }) {
  const prompt = useSessionState(session).unsavedPrompt;
  const tx = TEXTS[useI18n().language];
  const saveRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (prompt) saveRef.current?.focus();
  }, [prompt]);

  if (!prompt) return null;
  const choose = (choice: 'save' | 'discard' | 'cancel') => void session.resolveUnsavedPrompt(choice);
  return (
    <div className="kelt-modal-backdrop">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="kelt-unsaved-title"
        className="kelt-modal"
        onKeyDown={(e) => {
          if (e.key === 'Escape') {
            e.stopPropagation();
            choose('cancel');
          }
        }}
      >
        <h2 id="kelt-unsaved-title">{tx.unsavedTitle}</h2>
        <ul className="kelt-modal__files">
          {prompt.paths.map((path) => (
            <li key={path} title={path}>
              {baseName(path)}
            </li>
          ))}
        </ul>
        <div className="kelt-modal__actions">
          <button type="button" ref={saveRef} className="kelt-modal__primary" onClick={() => choose('save')}>
            {tx.save}
          </button>
          <button type="button" onClick={() => choose('discard')}>
            {tx.discard}
          </button>
          <button type="button" onClick={() => choose('cancel')}>
            {tx.cancel}
          </button>
        </div>
      </div>
    </div>
  );
}
