import { useMemo } from 'react';
import { useI18n } from '../i18n/I18nProvider';

/** Numbers and times written the way the chosen language writes them. */
export function useFormats() {
  const { language } = useI18n();
  return useMemo(() => {
    // To Intl "es-LA" is Spanish as written in Laos; "es-419" is Latin American Spanish.
    const locale = language === 'es-LA' ? 'es-419' : language;
    const numbers = new Intl.NumberFormat(locale);
    const times = new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short' });
    return {
      number: (n: number) => numbers.format(n),
      /** An ISO time as a local date and time; text that is no time is shown as it came. */
      time: (iso: string) => {
        const at = new Date(iso);
        return Number.isNaN(at.getTime()) ? iso : times.format(at);
      },
    };
  }, [language]);
}
