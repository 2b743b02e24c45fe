// Language: Spanish or English for the whole interface, until the window is reloaded.
import { useI18n } from '../i18n/I18nProvider';
import type { Language } from '../i18n/translations';
import { useSettingsTexts } from './texts';

/** A choice is marked while its language, or that language's two-letter base, is current. */
export function languageMarked(choice: Language, current: string): boolean {
  return current === choice || current === choice.slice(0, 2);
}

export function LanguageTab() {
  const { t, language, setLanguage } = useI18n();
  const text = useSettingsTexts();
  const choices: [Language, string][] = [
    ['es-LA', text.spanish],
    ['en-US', text.english],
  ];
  return (
    <div className="ks-tab" data-testid="language-tab">
      <h3>{t('settings.languageSettings')}</h3>
      <p className="ks-dim">{t('settings.languageDesc')}</p>
      <div className="ks-lang-choices">
        {choices.map(([lang, label]) => (
          <button
            key={lang}
            type="button"
            className={`ks-lang${languageMarked(lang, language) ? ' ks-lang-on' : ''}`}
            aria-pressed={languageMarked(lang, language)}
            onClick={() => setLanguage(lang)}
          >
            {label}
          </button>
        ))}
      </div>
    </div>
  );
}
