import { describe, expect, it } from 'vitest';
import { TRANSLATIONS, translate, type TextTable } from './translations';

const SECTIONS: Record<string, string[]> = {
  nav: ['code', 'codeHelp', 'ai', 'aiHelp', 'swarm', 'swarmHelp', 'cron', 'cronHelp', 'providers', 'providersHelp',
    'premium', 'premiumHelp', 'back', 'home', 'settings', 'logout'],
  swarm: ['marketTitle', 'marketDesc', 'warRoomTitle', 'orchestrator', 'orchestratorHelp', 'emptySwarm',
    'inputPlaceholder', 'launchBtn'],
  cron: ['title', 'desc', 'newContractBtn', 'emptyState', 'cronHelp'],
  chat: ['autoMode', 'autoModeHelp', 'hybridMode', 'hybridModeHelp'],
  ceo: ['calculatorTitle', 'calculatorHelp'],
  agents: ['alphaCodexHelp', 'reactNinjaHelp', 'dataMindHelp', 'pptVisionHelp', 'secGuardHelp'],
  editor: ['fileTreeHelp', 'terminalHelp', 'gitHelp'],
  wizard: ['ollamaHelp', 'apiHelp'],
  settings: ['title', 'close', 'tabLanguage', 'tabAccount', 'tabPrivacy', 'tabAbout', 'languageSettings',
    'languageDesc', 'accountSettings', 'accountDesc', 'logoutBtn'],
};

describe('translation table', () => {
  it.each(['es-LA', 'en-US'] as const)('%s has exactly the nine sections and their keys, none empty', (lang) => {
    const table = TRANSLATIONS[lang];
    expect(Object.keys(table)).toEqual(Object.keys(SECTIONS));
    for (const [section, keys] of Object.entries(SECTIONS)) {
      expect(Object.keys(table[section])).toEqual(keys);
      for (const k of keys) expect(table[section][k].length).toBeGreaterThan(0);
    }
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
