import { LayoutDashboard, LogOut, SquareTerminal } from 'lucide-react';
import { useNavigate } from 'react-router';
import { useI18n } from '../i18n/I18nProvider';
import type { Language } from '../i18n/translations';
import { useLogout } from '../logout';

const LANGUAGES: { id: Language; label: string }[] = [
  { id: 'es-LA', label: 'Español' },
  { id: 'en-US', label: 'English' },
];

export function AdminHeader({ email }: { email: string }) {
  const { t, language, setLanguage } = useI18n();
  const navigate = useNavigate();
  const logout = useLogout();
  return (
    <header className="ka-header">
      <div className="ka-title">
        <LayoutDashboard size={20} className="kw-accent" aria-hidden />
        <h1>{t('ceo.dashboardTitle')}</h1>
        {email && <span className="kw-dim ka-who">{t('ceo.signedInAs', undefined, { email })}</span>}
      </div>
      <div className="ka-header-actions">
        <select
          className="kw-select"
          aria-label={t('settings.tabLanguage')}
          value={language}
          onChange={(e) => setLanguage(e.target.value as Language)}
        >
          {LANGUAGES.map(({ id, label }) => (
            <option key={id} value={id}>
              {label}
            </option>
          ))}
        </select>
        <button type="button" className="kw-btn kw-btn-accent" onClick={() => navigate('/app')}>
          <SquareTerminal size={14} aria-hidden />
          {t('ceo.openWorkspace')}
        </button>
        <button type="button" className="kw-btn" onClick={logout}>
          <LogOut size={14} aria-hidden />
          {t('nav.logout')}
        </button>
      </div>
    </header>
  );
}
