// "Usuarios": every account, with its role. The service refuses to demote the last verified CEO
// and says so; that text is shown as it comes.
import { useState } from 'react';
import { useI18n } from '../i18n/I18nProvider';
import { adminApi, ROLES, type AdminUser, type Role } from './admin_api';
import { useFormats } from './formats';
import { NO_OUTCOME, OutcomeView, RemoteView, type Outcome } from './Notices';
import { useRemote } from './useRemote';

export function UsersSection({ myEmail }: { myEmail: string }) {
  const { t } = useI18n();
  const { remote, reload, replace } = useRemote(adminApi.users, null);
  const [pending, setPending] = useState<string | null>(null);
  const [outcome, setOutcome] = useState<Outcome>(NO_OUTCOME);

  async function changeRole(users: AdminUser[], user: AdminUser, role: Role) {
    setPending(user._id);
    setOutcome(NO_OUTCOME);
    try {
      const updated = await adminApi.setRole(user._id, role);
      replace(users.map((u) => (u._id === updated._id ? updated : u)));
      setOutcome({ kind: 'done', text: t('ceo.roleChanged', undefined, { email: updated.email, role: updated.role }) });
    } catch (error) {
      setOutcome({ kind: 'failed', error });
    } finally {
      setPending(null);
    }
  }

  return (
    <RemoteView remote={remote} onRetry={reload}>
      {(users) =>
        users.length === 0 ? (
          <p className="ka-state">{t('ceo.usersEmpty')}</p>
        ) : (
          <>
            <OutcomeView outcome={outcome} />
            <UsersTable users={users} myEmail={myEmail} pending={pending} onRole={(user, role) => void changeRole(users, user, role)} />
          </>
        )
      }
    </RemoteView>
  );
}

interface UsersTableProps {
  users: AdminUser[];
  myEmail: string;
  pending: string | null;
  onRole(user: AdminUser, role: Role): void;
}

function UsersTable({ users, myEmail, pending, onRole }: UsersTableProps) {
  const { t } = useI18n();
  const format = useFormats();
  return (
    <div className="ka-table-wrap">
      <table className="ka-table">
        <thead>
          <tr>
            <th scope="col">{t('ceo.colEmail')}</th>
            <th scope="col">{t('ceo.colName')}</th>
            <th scope="col">{t('ceo.colRole')}</th>
            <th scope="col">{t('ceo.colVerified')}</th>
            <th scope="col">{t('ceo.colCreated')}</th>
            <th scope="col">{t('ceo.colLastLogin')}</th>
          </tr>
        </thead>
        <tbody>
          {users.map((user) => (
            <tr key={user._id} data-testid="user-row">
              <th scope="row">
                {user.email}
                {user.email === myEmail && <span className="ka-badge">{t('ceo.you')}</span>}
              </th>
              <td>
                {`${user.firstName} ${user.lastName}`.trim()}
                {user.pseudonym && <span className="kw-dim"> ({user.pseudonym})</span>}
              </td>
              <td>
                <select
                  className="kw-select"
                  aria-label={t('ceo.roleOf', undefined, { email: user.email })}
                  value={user.role}
                  disabled={pending !== null}
                  onChange={(e) => onRole(user, e.target.value as Role)}
                >
                  {!ROLES.includes(user.role as Role) && <option value={user.role}>{user.role}</option>}
                  {ROLES.map((role) => (
                    <option key={role} value={role}>
                      {role}
                    </option>
                  ))}
                </select>
              </td>
              <td>{user.verified ? t('ceo.yes') : t('ceo.no')}</td>
              <td>{format.time(user.createdAt)}</td>
              <td>{user.lastLoginAt ? format.time(user.lastLoginAt) : <span className="kw-dim">{t('ceo.never')}</span>}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
