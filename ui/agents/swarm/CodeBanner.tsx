import { useEffect, useRef, useState } from 'react';
import { checkFileName } from './offer_code';
import type { useSwarmTexts } from './texts';

type Texts = ReturnType<typeof useSwarmTexts>;

/** The banner over the log while code was generated, and the file name asked for when no file is open. */
export function CodeBanner({
  texts,
  askName,
  suggestedName,
  error,
  onCopy,
  onName,
  onCancelName,
}: {
  texts: Texts;
  askName: boolean;
  suggestedName: string;
  error: string;
  onCopy(): void;
  onName(relative: string): void;
  onCancelName(): void;
}) {
  const [name, setName] = useState(suggestedName);
  const [nameError, setNameError] = useState('');
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (askName) {
      setName(suggestedName);
      setNameError('');
      input.current?.focus();
      input.current?.select();
    }
  }, [askName, suggestedName]);

  return (
    <div className="sw-banner" data-testid="code-banner">
      <div className="sw-banner__row">
        <span>{texts.codeBanner}</span>
        <button type="button" className="sw-btn sw-btn--accent" onClick={onCopy}>
          {texts.copyCode}
        </button>
      </div>
      {askName && (
        <form
          className="sw-banner__name"
          onSubmit={(e) => {
            e.preventDefault();
            const check = checkFileName(name);
            if (!check.ok) return setNameError(check.reason === 'empty' ? texts.nameEmpty : texts.nameOutside);
            onName(check.relative);
          }}
          onKeyDown={(e) => {
            if (e.key === 'Escape') onCancelName();
          }}
        >
          <p>{texts.fileNameTitle}</p>
          <label>
            {texts.fileNameLabel}
            <input ref={input} value={name} onChange={(e) => setName(e.target.value)} aria-invalid={!!nameError} />
          </label>
          <small>{texts.fileNameHelp}</small>
          {nameError && <div role="alert" className="sw-banner__error">{nameError}</div>}
          <div className="sw-banner__buttons">
            <button type="button" className="sw-btn" onClick={onCancelName}>
              {texts.cancel}
            </button>
            <button type="submit" className="sw-btn sw-btn--accent">
              {texts.fileNameOk}
            </button>
          </div>
        </form>
      )}
      {error && <div role="alert" className="sw-banner__error">{error}</div>}
    </div>
  );
}
