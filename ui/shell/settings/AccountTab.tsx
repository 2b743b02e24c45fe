// Account: the current address as the companion reports it, the two change boxes and logout.
import { Loader2, LogOut } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { useI18n } from '../i18n/I18nProvider';
import { accountChanges, loadAccount, type AccountLoad } from './account_api';
import { ChangeBox } from './ChangeBox';
import { useSettingsTexts } from './texts';

export function AccountTab({ onLogout }: { onLogout(): void }) {
  const { t } = useI18n();
  const text = useSettingsTexts();
  const [account, setAccount] = useState<AccountLoad | null>(null);

  const reload = useCallback(() => {
    setAccount(null);
    let live = true;
    void loadAccount().then((result) => {
      if (!live) return;
      if (!result.ok) console.error('Error cargando la cuenta:', result.error);
      setAccount(result);
    });
    return () => {
      live = false;
    };
  }, []);
  useEffect(reload, [reload]);

  return (
    <div className="ks-tab" data-testid="account-tab">
      <h3>{t('settings.accountSettings')}</h3>
      {account === null ? (
        <p className="ks-loading" role="status">
          <Loader2 size={16} className="ks-spin" /> {text.loading}
        </p>
      ) : (
        <div className="ks-card" data-testid="account-card">
          {account.ok ? (
            <p>
              <span className="ks-dim">{text.currentEmail}</span> <strong data-testid="current-email">{account.email}</strong>
            </p>
          ) : (
            <>
              <p data-testid="account-unavailable">{text.accountUnavailable}</p>
              <p className="ks-error">{text.offline}</p>
              <button type="button" className="ks-btn ks-btn-quiet" onClick={reload}>
                {text.retry}
              </button>
            </>
          )}
        </div>
      )}
      <div className="ks-boxes">
        <ChangeBox
          kind="email"
          title={text.changeEmail}
          valuePlaceholder={text.newEmail}
          codePlaceholder={text.emailCode}
          successText={text.emailDone}
          request={accountChanges.requestEmailChange}
          verify={accountChanges.verifyEmailChange}
          onSuccess={reload}
        />
        <ChangeBox
          kind="password"
          title={text.changePassword}
          valuePlaceholder={text.newPassword}
          codePlaceholder={text.passwordCode}
          successText={text.passwordDone}
          request={() => accountChanges.requestPasswordChange()}
          verify={accountChanges.verifyPasswordChange}
        />
      </div>
      <div className="ks-logout-row">
        <button type="button" className="ks-btn ks-btn-danger" onClick={onLogout}>
          <LogOut size={14} />
          {text.logout}
        </button>
      </div>
    </div>
  );
}
