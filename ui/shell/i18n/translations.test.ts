import { describe, expect, it } from 'vitest';
import { TRANSLATIONS, translate, type TextTable } from './translations';

const SECTIONS = ['nav', 'swarm', 'cron', 'chat', 'ceo', 'agents', 'editor', 'wizard', 'settings'];

/** Every `section.key` of a table with its text, sorted by key. */
function entries(table: TextTable): [string, string][] {
  return Object.entries(table)
    .flatMap(([section, texts]) => Object.entries(texts).map(([key, text]): [string, string] => [`${section}.${key}`, text]))
    .sort(([a], [b]) => a.localeCompare(b));
}

const keySet = (table: TextTable) => entries(table).map(([key]) => key);

describe('translation table', () => {
  it('both languages have the same keys', () => {
    expect(keySet(TRANSLATIONS['en-US'])).toEqual(keySet(TRANSLATIONS['es-LA']));
  });

  it.each(['es-LA', 'en-US'] as const)('%s has exactly the nine sections and no empty text', (lang) => {
    expect(Object.keys(TRANSLATIONS[lang])).toEqual(SECTIONS);
    expect(entries(TRANSLATIONS[lang]).filter(([, text]) => !text)).toEqual([]);
  });

  it.each([
    ['es-LA', 'swarm.launchBtn', 'Lanzar Swarm'],
    ['en-US', 'swarm.launchBtn', 'Launch Swarm'],
    ['es-LA', 'settings.accountSettings', 'Gestión de Sesión'],
    ['en-US', 'cron.title', 'Autonomous Employees (24/7)'],
  ])('%s %s -> %s', (lang, key, text) => {
    expect(translate(TRANSLATIONS, lang, key)).toBe(text);
  });

  it('keys in neither language show the default text in both', () => {
    for (const lang of ['es-LA', 'en-US']) {
      expect(translate(TRANSLATIONS, lang, 'settings.tabProviders', 'Proveedores Cloud')).toBe('Proveedores Cloud');
      expect(translate(TRANSLATIONS, lang, 'swarm.launchBtnHelp', 'Inicia la ejecución autónoma de todos los agentes seleccionados.'))
        .toBe('Inicia la ejecución autónoma de todos los agentes seleccionados.');
    }
  });

  const partial: Record<string, TextTable> = {
    'es-LA': { s: { both: 'ambos' } },
    'en-US': { s: { both: 'both', onlyEnglish: 'only English' } },
  };

  it.each([
    ['es-LA', 's.both', undefined, 'ambos'],
    ['es-LA', 's.onlyEnglish', 'por defecto', 'only English'],
    ['fr-FR', 's.both', undefined, 'both'],
    ['es-LA', 's.missing', 'por defecto', 'por defecto'],
    ['es-LA', 's.missing', undefined, 's.missing'],
    ['es-LA', 'nosection', undefined, 'nosection'],
  ])('%s %s (default %s) -> %s', (lang, key, def, text) => {
    expect(translate(partial, lang, key, def)).toBe(text);
  });

  it('inserts values unescaped and leaves unknown placeholders', () => {
    const table = { 'en-US': { s: { hi: 'Hi {{name}} <{{ other }}>' } } };
    expect(translate(table, 'en-US', 's.hi', undefined, { name: '<b>Ana</b>' })).toBe('Hi <b>Ana</b> <{{ other }}>');
  });
});
