import { fuzzyScore, paletteFilter } from './fuzzy';

describe('fuzzyScore', () => {
  it.each([
    ['Cambiar a Modo Código', 'xyz'],
    ['Abrir Terminal', 'terminalx'],
    ['Git Plugin', 'tig'], // the right letters in the wrong order
    ['main.rs', 'main.rss'],
  ])('%s does not match %s', (text, query) => {
    expect(fuzzyScore(text, query)).toBe(0);
  });

  it.each([
    ['Cambiar a Modo Código', 'codigo'],
    ['Cambiar a Modo Código', 'CÓDIGO'],
    ['Índice', 'indice'],
    ['Abrir Terminal', 'abtr'],
    [' Abrir Terminal', 'terminal'],
    ['README.md', 'rdm'],
    ['anything', ''],
  ])('%s matches %s', (text, query) => {
    const score = fuzzyScore(text, query);
    expect(score).toBeGreaterThan(0);
    expect(score).toBeLessThanOrEqual(1);
  });

  it.each([
    // [query, better, worse]
    ['term', 'Abrir Terminal', 'utterly meaningless'],
    ['mc', 'Cambiar a Modo Código', 'Terminal Comando'],
    ['gp', 'Git Plugin: Abrir Panel', 'Cambiar a Modo IA grupo'],
    ['src', 'src', 'scripts_rc'],
    ['panel', 'Panel', 'Plugin: Abrir Panel'],
    ['ui', 'userInterface.ts', 'build.ts'],
  ])('for %s, %s ranks above %s', (query, better, worse) => {
    expect(fuzzyScore(better, query)).toBeGreaterThan(fuzzyScore(worse, query));
  });
});

describe('paletteFilter', () => {
  it.each([
    ['file:/p/src', 'src', ['src'], true],
    ['file:/p/src', 'file', ['src'], false], // the internal value is not searched when keywords exist
    ['Abrir Terminal', 'term', undefined, true],
    ['action:reindex', 'reindexar', ['Index Plugin: Reindexar'], true],
  ])('%s / %s', (value, search, keywords, shown) => {
    expect(paletteFilter(value, search, keywords) > 0).toBe(shown);
  });
});
