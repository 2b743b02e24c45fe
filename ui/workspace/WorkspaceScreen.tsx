import { useLogout } from '../shell/logout';
import { useI18n } from '../shell/i18n/I18nProvider';

/** The workspace behind "/app". */
export default function WorkspaceScreen() {
  const logout = useLogout();
  const { t } = useI18n();
  return (
    <div className="kelt-placeholder" data-testid="workspace">
      <h1>KELT DUZE</h1>
      <p>Espacio de trabajo</p>
      <button type="button" onClick={logout}>
        {t('nav.logout')}
      </button>
    </div>
  );
}
