import { useEffect, useRef, type KeyboardEvent } from 'react';
import type { Language } from '../../shell/i18n/translations';
import { parseCron } from './cron';
import { cronErrorText, describeCron } from './cron_text';
import type { PanelState } from './panel_state';
import { SPECIALISTS, type TaskForm } from './tasks';
import type { useEmployeeTexts } from './texts';

type Texts = ReturnType<typeof useEmployeeTexts>;

/** Keeps Tab and Shift+Tab inside the dialog; Escape closes it. */
function trapKeys(e: KeyboardEvent<HTMLDivElement>, onClose: () => void) {
  if (e.key === 'Escape') {
    e.stopPropagation();
    onClose();
    return;
  }
  if (e.key !== 'Tab') return;
  const focusable = [...e.currentTarget.querySelectorAll<HTMLElement>('input, textarea, select, button')].filter((el) => !el.hasAttribute('disabled'));
  if (focusable.length === 0) return;
  const first = focusable[0];
  const last = focusable[focusable.length - 1];
  if (e.shiftKey && document.activeElement === first) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && document.activeElement === last) {
    e.preventDefault();
    first.focus();
  }
}

export function ContractForm({
  form,
  error,
  language,
  texts,
  onEdit,
  onSubmit,
  onClose,
}: {
  form: TaskForm;
  error: PanelState['formError'];
  language: Language;
  texts: Texts;
  onEdit(patch: Partial<TaskForm>): void;
  onSubmit(): void;
  onClose(): void;
}) {
  const first = useRef<HTMLInputElement>(null);
  useEffect(() => {
    first.current?.focus();
  }, []);
  const check = parseCron(form.cronExpression);
  const words = check.ok ? describeCron(form.cronExpression, language) : '';
  const message = error && ('cron' in error ? cronErrorText(error.cron, language) : texts.createFailed.replace('{error}', error.service));

  return (
    <div className="em-overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="em-modal" role="dialog" aria-modal="true" aria-labelledby="em-form-title" onKeyDown={(e) => trapKeys(e, onClose)}>
        <h2 id="em-form-title">{texts.formTitle}</h2>
        <form
          onSubmit={(e) => {
            e.preventDefault();
            onSubmit();
          }}
        >
          <label>
            {texts.name}
            <input ref={first} required value={form.name} placeholder={texts.namePlaceholder} onChange={(e) => onEdit({ name: e.target.value })} />
          </label>
          <label>
            {texts.description}
            <textarea required rows={3} value={form.description} placeholder={texts.descriptionPlaceholder} onChange={(e) => onEdit({ description: e.target.value })} />
          </label>
          <label>
            {texts.specialist}
            <select value={form.agentType} onChange={(e) => onEdit({ agentType: e.target.value })}>
              {SPECIALISTS.map((s) => (
                <option key={s} value={s}>
                  {s}
                </option>
              ))}
            </select>
          </label>
          <label>
            {texts.cronLabel}
            <input
              required
              value={form.cronExpression}
              placeholder={texts.cronPlaceholder}
              aria-invalid={!!error && 'cron' in error}
              aria-describedby="em-cron-words"
              onChange={(e) => onEdit({ cronExpression: e.target.value })}
            />
          </label>
          <p id="em-cron-words" className="em-dim em-form__words">
            {words}
          </p>
          {message && (
            <p role="alert" className="em-form__error">
              {message}
            </p>
          )}
          <div className="em-form__buttons">
            <button type="button" className="em-btn" onClick={onClose}>
              {texts.cancel}
            </button>
            <button type="submit" className="em-btn em-btn--primary">
              {texts.submit}
            </button>
          </div>
        </form>
      </div>
    </div>
  );
}
