import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import { START_LANGUAGE, TRANSLATIONS, translate, type Language } from './translations';

export type TranslateFn = (key: string, defaultText?: string, values?: Record<string, string | number>) => string;

interface I18nValue {
  language: Language;
  setLanguage: (language: Language) => void;
  t: TranslateFn;
}

const I18nContext = createContext<I18nValue>({
  language: START_LANGUAGE,
  setLanguage: () => {},
  t: (key, defaultText, values) => translate(TRANSLATIONS, START_LANGUAGE, key, defaultText, values),
});

// The choice is held in memory only: a reload starts again in Spanish.
export function I18nProvider({ children, initialLanguage = START_LANGUAGE }: { children: ReactNode; initialLanguage?: Language }) {
  const [language, setLanguage] = useState<Language>(initialLanguage);
  const t = useCallback<TranslateFn>(
    (key, defaultText, values) => translate(TRANSLATIONS, language, key, defaultText, values),
    [language],
  );
  const value = useMemo(() => ({ language, setLanguage, t }), [language, t]);
  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}

export function useI18n(): I18nValue {
  return useContext(I18nContext);
}
