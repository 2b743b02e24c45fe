// One saved key: its masked tail (never the key), a password field for a new one and Remove.
import { useId } from 'react';
import { useI18n } from '../i18n/I18nProvider';
import type { MaskedKey } from './admin_api';

interface KeyFieldProps {
  label: string;
  /** Whose key it is, in the Remove button's name. */
  owner: string;
  saved: MaskedKey;
  value: string;
  busy: boolean;
  onChange(value: string): void;
  onRemove(): void;
}

export function KeyField({ label, owner, saved, value, busy, onChange, onRemove }: KeyFieldProps) {
  const { t } = useI18n();
  const id = useId();
  return (
    <div className="ka-field ka-key">
      <label htmlFor={id}>{label}</label>
      <span className={saved.keySet ? 'ka-key-tail' : 'ka-key-tail ka-key-unset'} data-testid="key-state">
        {saved.keySet ? saved.keyTail : t('ceo.keyNotSet')}
      </span>
      <input
        id={id}
        className="kw-input"
        type="password"
        autoComplete="new-password"
        spellCheck={false}
        placeholder={t('ceo.keyPlaceholder')}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
      {saved.keySet && (
        <button type="button" className="kw-btn kw-btn-danger" disabled={busy} aria-label={t('ceo.removeKeyOf', undefined, { name: owner })} onClick={onRemove}>
          {t('ceo.removeKey')}
        </button>
      )}
    </div>
  );
}
