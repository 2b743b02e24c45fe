import { useLogout } from './logout';
import { useI18n } from './i18n/I18nProvider';

/** The administrator dashboard behind "/ceo". */
export default function AdminScreen() {
  const logout = useLogout();
  const { t } = useI18n();
  return (
    <div className="kelt-placeholder" data-testid="admin">
      <h1>KELT DUZE · CEO</h1>
      <p>{t('ceo.calculatorTitle')}</p>
      <button type="button" onClick={logout}>
        {t('nav.logout')}
      </button>
    </div>
  );
}
