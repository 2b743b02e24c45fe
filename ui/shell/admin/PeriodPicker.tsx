import { useI18n } from '../i18n/I18nProvider';
import { PERIODS, type Period } from './admin_api';

export function PeriodPicker({ value, onChange }: { value: Period; onChange(days: Period): void }) {
  const { t } = useI18n();
  return (
    <div className="ka-period" role="group" aria-label={t('ceo.periodLabel')}>
      <span className="kw-dim">{t('ceo.periodLabel')}</span>
      {PERIODS.map((days) => (
        <button
          key={days}
          type="button"
          className={days === value ? 'kw-btn kw-btn-accent' : 'kw-btn'}
          aria-pressed={days === value}
          onClick={() => onChange(days)}
        >
          {t('ceo.lastDays', undefined, { days })}
        </button>
      ))}
    </div>
  );
}
