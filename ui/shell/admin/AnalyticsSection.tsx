// "Analytics": requests the service answered per day, and per endpoint with their errors.
import { useState } from 'react';
import { useI18n } from '../i18n/I18nProvider';
import { adminApi, type Analytics, type Period } from './admin_api';
import { useFormats } from './formats';
import { RemoteView } from './Notices';
import { PeriodPicker } from './PeriodPicker';
import { countsPerEndpoint, requestsPerDay } from './request_counts';
import { useRemote } from './useRemote';

export function AnalyticsSection() {
  const [days, setDays] = useState<Period>(30);
  const { remote, reload } = useRemote(adminApi.analytics, days);
  return (
    <>
      <PeriodPicker value={days} onChange={setDays} />
      <RemoteView remote={remote} onRetry={reload}>
        {(analytics) => (
          <>
            <DayBars analytics={analytics} />
            <EndpointTable analytics={analytics} />
          </>
        )}
      </RemoteView>
    </>
  );
}

function DayBars({ analytics }: { analytics: Analytics }) {
  const { t } = useI18n();
  const format = useFormats();
  const days = requestsPerDay(analytics.rows);
  const busiest = Math.max(1, ...days.map((d) => d.requests));
  return (
    <section className="ka-card" aria-labelledby="ka-per-day">
      <h3 id="ka-per-day">{t('ceo.requestsPerDay')}</h3>
      {days.length === 0 ? (
        <p className="ka-state">{t('ceo.analyticsEmpty')}</p>
      ) : (
        <ol className="ka-bars">
          {days.map(({ day, requests }) => (
            <li key={day} aria-label={t('ceo.dayRequests', undefined, { day, count: format.number(requests) })}>
              <time dateTime={day} aria-hidden>
                {day}
              </time>
              <span className="ka-bar" aria-hidden>
                <span style={{ width: `${(requests / busiest) * 100}%` }} />
              </span>
              <span className="ka-num" aria-hidden>
                {format.number(requests)}
              </span>
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}

function EndpointTable({ analytics }: { analytics: Analytics }) {
  const { t } = useI18n();
  const format = useFormats();
  const endpoints = countsPerEndpoint(analytics.rows);
  const errors = (n: number) => <td className={n > 0 ? 'ka-num ka-errors' : 'ka-num'}>{format.number(n)}</td>;
  return (
    <section className="ka-card" aria-labelledby="ka-per-endpoint">
      <h3 id="ka-per-endpoint">{t('ceo.perEndpoint')}</h3>
      <div className="ka-table-wrap">
        <table className="ka-table" aria-labelledby="ka-per-endpoint">
          <thead>
            <tr>
              <th scope="col">{t('ceo.colEndpoint')}</th>
              <th scope="col" className="ka-num">{t('ceo.colRequests')}</th>
              <th scope="col" className="ka-num">{t('ceo.colClientErrors')}</th>
              <th scope="col" className="ka-num">{t('ceo.colServerErrors')}</th>
            </tr>
          </thead>
          <tbody>
            {endpoints.length === 0 && (
              <tr>
                <td colSpan={4} className="ka-empty-row">
                  {t('ceo.analyticsEmpty')}
                </td>
              </tr>
            )}
            {endpoints.map((row) => (
              <tr key={row.endpoint} data-testid="endpoint-row">
                <th scope="row" className="ka-mono">{row.endpoint}</th>
                <td className="ka-num">{format.number(row.requests)}</td>
                {errors(row.clientErrors)}
                {errors(row.serverErrors)}
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr data-testid="endpoint-totals">
              <th scope="row">{t('ceo.total')}</th>
              <td className="ka-num">{format.number(analytics.totals.requests)}</td>
              {errors(analytics.totals.clientErrors)}
              {errors(analytics.totals.serverErrors)}
            </tr>
          </tfoot>
        </table>
      </div>
    </section>
  );
}
