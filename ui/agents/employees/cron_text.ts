// Schedules and times in words for the panel, in the interface's language.
import cronstrue from 'cronstrue';
import 'cronstrue/locales/es';
import type { Language } from '../../shell/i18n/translations';
import type { CronError, FieldName } from './cron';

const LOCALE: Record<Language, string> = { 'es-LA': 'es', 'en-US': 'en' };

/** The schedule in words ("A las 09:00"), or '' when it cannot be read. */
export function describeCron(expression: string, language: Language): string {
  try {
    return cronstrue.toString(expression, { locale: LOCALE[language], use24HourTimeFormat: true, verbose: false });
  } catch {
    return '';
  }
}

const FIELD_NAMES: Record<Language, Record<FieldName, string>> = {
  'es-LA': { minute: 'minuto', hour: 'hora', dayOfMonth: 'día del mes', month: 'mes', dayOfWeek: 'día de la semana' },
  'en-US': { minute: 'minute', hour: 'hour', dayOfMonth: 'day of month', month: 'month', dayOfWeek: 'day of week' },
};

const RANGES: Record<FieldName, string> = {
  minute: '0-59',
  hour: '0-23',
  dayOfMonth: '1-31',
  month: '1-12, jan-dec',
  dayOfWeek: '0-7, sun-sat',
};

/** Why a schedule is refused, as the form says it. */
export function cronErrorText(error: CronError, language: Language): string {
  const es = language === 'es-LA';
  if (error.kind === 'fields') {
    return es
      ? `La expresión cron necesita 5 campos (minuto hora día mes día-de-la-semana); tiene ${error.count}.`
      : `A cron expression needs 5 fields (minute hour day month weekday); this one has ${error.count}.`;
  }
  if (error.kind === 'never') {
    return es
      ? 'Esta expresión cron nunca se ejecutaría: ese día no existe en los meses elegidos.'
      : 'This cron expression would never run: that day does not exist in the chosen months.';
  }
  const field = FIELD_NAMES[language][error.field];
  return es
    ? `Valor no válido en el campo ${field}: "${error.item}" (admite ${RANGES[error.field]}, listas, rangos y pasos).`
    : `Invalid value in the ${field} field: "${error.item}" (accepts ${RANGES[error.field]}, lists, ranges and steps).`;
}

/** An instant as the service's clock shows it: date and time in its time zone. */
export function formatInZone(iso: string, timeZone: string, language: Language): string {
  const at = Date.parse(iso);
  if (Number.isNaN(at)) return '';
  try {
    return new Intl.DateTimeFormat(language, { timeZone, dateStyle: 'medium', timeStyle: 'short', hourCycle: 'h23' }).format(at);
  } catch {
    return new Date(at).toISOString().replace('T', ' ').slice(0, 16) + ' UTC';
  }
}
