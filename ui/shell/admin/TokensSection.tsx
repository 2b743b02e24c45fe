// "Tokens": model tokens each account spent per provider over the chosen period.
import { useState } from 'react';
import { useI18n } from '../i18n/I18nProvider';
import { adminApi, type Period, type TokenStats } from './admin_api';
import { useFormats } from './formats';
import { RemoteView } from './Notices';
import { PeriodPicker } from './PeriodPicker';
import { providerName } from './provider_names';
import { useRemote } from './useRemote';

export function TokensSection() {
  const [days, setDays] = useState<Period>(30);
  const { remote, reload } = useRemote(adminApi.tokenStats, days);
  return (
    <>
      <PeriodPicker value={days} onChange={setDays} />
      <RemoteView remote={remote} onRetry={reload}>
        {(stats) => <TokensTable stats={stats} />}
      </RemoteView>
    </>
  );
}

function EstimatedMark({ count }: { count: number }) {
  const { t } = useI18n();
  if (count <= 0) return null;
  const help = t('ceo.estimatedHelp', undefined, { count });
  return (
    <span className="ka-badge ka-badge-warn" title={help} aria-label={`${t('ceo.estimated')}: ${help}`}>
      {t('ceo.estimated')}
    </span>
  );
}

function TokensTable({ stats }: { stats: TokenStats }) {
  const { t } = useI18n();
  const format = useFormats();
  return (
    <div className="ka-table-wrap">
      <table className="ka-table" aria-label={t('ceo.tabTokens')}>
        <thead>
          <tr>
            <th scope="col">{t('ceo.colUser')}</th>
            <th scope="col">{t('ceo.colProvider')}</th>
            <th scope="col" className="ka-num">{t('ceo.colRequests')}</th>
            <th scope="col" className="ka-num">{t('ceo.colTokensIn')}</th>
            <th scope="col" className="ka-num">{t('ceo.colTokensOut')}</th>
          </tr>
        </thead>
        <tbody>
          {stats.rows.length === 0 && (
            <tr>
              <td colSpan={5} className="ka-empty-row">
                {t('ceo.tokensEmpty')}
              </td>
            </tr>
          )}
          {stats.rows.map((row) => (
            <tr key={`${row.userId}/${row.provider}`} data-testid="token-row" data-estimated={row.estimatedRequests > 0}>
              <th scope="row">{row.email || row.userId}</th>
              <td>{providerName(row.provider, t)}</td>
              <td className="ka-num">
                <EstimatedMark count={row.estimatedRequests} />
                {format.number(row.requests)}
              </td>
              <td className="ka-num">{format.number(row.tokensIn)}</td>
              <td className="ka-num">{format.number(row.tokensOut)}</td>
            </tr>
          ))}
        </tbody>
        <tfoot>
          <tr data-testid="token-totals">
            <th scope="row" colSpan={2}>
              {t('ceo.total')}
            </th>
            <td className="ka-num">
              <EstimatedMark count={stats.totals.estimatedRequests} />
              {format.number(stats.totals.requests)}
            </td>
            <td className="ka-num">{format.number(stats.totals.tokensIn)}</td>
            <td className="ka-num">{format.number(stats.totals.tokensOut)}</td>
          </tr>
        </tfoot>
      </table>
    </div>
  );
}
