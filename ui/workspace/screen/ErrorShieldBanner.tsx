// The Error Shield's findings, centred at the top of the editor until they time out or are closed.
import { useSyncExternalStore } from 'react';
import type { ErrorShield } from '../../assistant/error_shield/error_shield';
import type { Language } from '../../shell/i18n/translations';
import { useI18n } from '../../shell/i18n/I18nProvider';
import './error_shield.css';

const TEXTS: Record<Language, { heading: string; close: string }> = {
  'es-LA': { heading: '🛡️ Error Shield Detectó Problemas', close: 'Cerrar' },
  'en-US': { heading: '🛡️ Error Shield Found Problems', close: 'Close' },
};

export function ErrorShieldBanner({ shield }: { shield: ErrorShield }) {
  const text = TEXTS[useI18n().language];
  const { issues, shown } = useSyncExternalStore(shield.store.subscribe, shield.store.get);
  if (!shown || issues.length === 0) return null;
  return (
    <div className="kw-shield" role="alert" data-testid="error-shield">
      <div className="kw-shield-head">
        <strong>{text.heading}</strong>
        <button type="button" className="kw-shield-close" title={text.close} aria-label={text.close} onClick={shield.dismiss}>
          ✕
        </button>
      </div>
      <ul className="kw-shield-list">
        {issues.map((issue, i) => (
          <li key={i} data-severity={issue.severity}>
            {'• '}
            {issue.message}
          </li>
        ))}
      </ul>
    </div>
  );
}
