import { describe, expect, it } from 'vitest';
import { cloudProviders } from './cloud/catalogue';
import { MODELS_EN, PROVIDERS_EN, TIERS_EN } from './cloud/catalogue_en';
import { detectedTier } from './cloud/catalogue_rules';
import { CLOUD_TEXTS } from './cloud/texts';
import { BUILT_IN_CATALOGUE } from './local/catalogue';
import { BADGES_EN, DESCS_EN } from './local/catalogue_en';
import { LOCAL_TEXTS } from './local/texts';

/** Every key path of a text table with the kind of its value (a text, a function of n arguments, a list of n). */
function shape(value: unknown, path = ''): string[] {
  if (typeof value === 'function') return [`${path}: fn/${value.length}`];
  if (Array.isArray(value)) return [`${path}: list/${value.length}`, ...value.flatMap((v, i) => shape(v, `${path}[${i}]`))];
  if (value && typeof value === 'object') return Object.entries(value).flatMap(([k, v]) => shape(v, path ? `${path}.${k}` : k)).sort();
  return [`${path}: ${typeof value}`];
}

/** Key paths whose text is empty where the other language has one. */
function emptyWhereOtherIsNot(a: unknown, b: unknown, path = ''): string[] {
  if (typeof a === 'string') return !a !== !b ? [path] : [];
  if (a && typeof a === 'object') return Object.keys(a).flatMap((k) => emptyWhereOtherIsNot((a as never)[k], (b as never)?.[k], `${path}.${k}`));
  return [];
}

describe.each([
  ['local model manager', LOCAL_TEXTS],
  ['cloud providers', CLOUD_TEXTS],
] as const)('%s texts', (_, texts) => {
  it('both languages have the same keys, lists and function arities', () => {
    expect(shape(texts['en-US'])).toEqual(shape(texts['es-LA']));
  });

  it('a text is empty in one language only where it is empty in the other', () => {
    expect(emptyWhereOtherIsNot(texts['en-US'], texts['es-LA'])).toEqual([]);
  });
});

describe('local model manager texts with values, in English', () => {
  const en = LOCAL_TEXTS['en-US'];
  it.each([
    [en.confirmDeleteModel('llama3.2:3b', '2.0 GB'), 'Delete "llama3.2:3b" (2.0 GB) from this computer?\n\n⚠️ This frees the disk space for good.\nThe model will have to be downloaded again if you need it.'],
    [en.confirmDeleteModel('phi4', ''), 'Delete "phi4" from this computer?\n\n⚠️ This frees the disk space for good.\nThe model will have to be downloaded again if you need it.'],
    [en.confirmDeleteAll(3, '9.1 GB'), 'Delete all 3 Ollama models from this computer?\n\nSpace to free: ~9.1 GB\n\n⚠️ This cannot be undone.\nYou will have to download the models again if you need them.'],
    [en.confirmDeleteFile('a.gguf', '1.2 GB', '/home/u/models/a.gguf'), 'Delete "a.gguf" (1.2 GB) from this computer?\n\nPath: /home/u/models/a.gguf\n\n⚠️ This GGUF file will be deleted from disk for good.'],
    [en.deleteModelFailed('phi4', 'HTTP 500'), 'Could not delete "phi4":\nHTTP 500'],
    [en.someDeletesFailed(['HTTP 500 para a', 'timeout']), 'Some models could not be deleted:\nHTTP 500 para a\ntimeout'],
    [en.deleteFileFailed('EACCES'), 'Could not delete the file:\nEACCES\n\nCheck that the app may write to that folder.'],
    [en.webInstall('https://ollama.com'), 'Automatic installation is only available in the desktop app. Please download and install Ollama yourself from https://ollama.com'],
    [en.installExit(2), '❌ The installation failed (exit code: 2)'],
    [en.installUnexpected('boom'), '❌ Unexpected error: boom'],
    [en.deleteModelHint('qwen3:8b', '4.7 GB'), 'Delete qwen3:8b from this computer (4.7 GB)'],
    [en.loadedCount(1), '✓ 1 model loaded'],
    [en.loadedCount(4), '✓ 4 models loaded'],
    [en.foundCount(1), '1 found'],
    [en.cores(8), '8 cores'],
  ])('%s', (text, expected) => {
    expect(text).toBe(expected);
  });

  it.each([
    ['Iniciando...', 'Starting...'],
    ['Completado ✅', 'Completed ✅'],
    ['Error de descarga', 'Download failed'],
    ['Fallo ejecución', 'Could not run'],
    ['Error de conexión', 'Connection error'],
    ['pulling manifest', 'pulling manifest'],
  ])('the pull state "%s" reads "%s"; Spanish keeps it as stored', (stored, english) => {
    expect(en.pullStatus(stored)).toBe(english);
    expect(LOCAL_TEXTS['es-LA'].pullStatus(stored)).toBe(stored);
  });

  it('Spanish counts keep their wording', () => {
    const es = LOCAL_TEXTS['es-LA'];
    expect([es.foundCount(1), es.foundCount(2), es.loadedCount(2), es.cores(4)]).toEqual(['1 encontrado', '2 encontrados', '✓ 2 modelo(s) cargado(s)', '4 núcleos']);
  });
});

describe('cloud provider texts with values', () => {
  it.each([
    ['en-US', 1, 'sk-proj-', 'OpenAI GPT', '1 model', 'sk-proj-... (OpenAI GPT API Key)'],
    ['en-US', 4, 'gsk_', 'Groq', '4 models', 'gsk_... (Groq API Key)'],
    ['es-LA', 4, 'gsk_', 'Groq', '4 modelos', 'gsk_... (API Key de Groq)'],
  ] as const)('%s: %i models, %s key of %s', (lang, n, prefix, name, count, placeholder) => {
    expect(CLOUD_TEXTS[lang].modelCount(n)).toBe(count);
    expect(CLOUD_TEXTS[lang].keyPlaceholder(prefix, name)).toBe(placeholder);
  });
});

describe('the cloud catalogue in English', () => {
  const catalogue = cloudProviders();
  const en = CLOUD_TEXTS['en-US'];

  it('has a badge and description for every provider and a description for every built-in model, and nothing else', () => {
    expect(Object.keys(PROVIDERS_EN).sort()).toEqual(catalogue.map((e) => e.id).sort());
    expect(Object.keys(MODELS_EN).sort()).toEqual(catalogue.flatMap((e) => e.models.map((m) => `${e.id}/${m.id}`)).sort());
  });

  it("gives the English texts in English and the catalogue's own in Spanish", () => {
    const mistral = catalogue.find((e) => e.id === 'mistral')!;
    const codestral = mistral.models.find((m) => m.id === 'codestral-latest')!;
    expect(en.providerBadge(mistral.id, mistral.badge)).toBe('🇪🇺 EU Privacy');
    expect(en.modelDesc(mistral.id, codestral.id, codestral.desc)).toBe('Specialised in code, with high-quality completion.');
    expect(CLOUD_TEXTS['es-LA'].providerBadge(mistral.id, mistral.badge)).toBe('🇪🇺 Privacidad EU');
    expect(CLOUD_TEXTS['es-LA'].modelDesc(mistral.id, codestral.id, codestral.desc)).toBe(codestral.desc);
    // An unknown id keeps the text it was given.
    expect(en.modelDesc('mistral', 'ministral-3b', 'x')).toBe('x');
    expect(en.detectedModel('Groq (LPU Cloud)')).toBe('Model detected from your Groq (LPU Cloud) account.');
  });

  it('names every Spanish tier of the catalogue and of detected models in English', () => {
    const tiers = new Set([...catalogue.flatMap((e) => e.models.map((m) => m.tier)), ...['o3', 'gpt-x-mini', 'coder', 'plain'].map(detectedTier)]);
    const english = [...tiers].map(en.tier);
    // Whatever is left unmapped is already English.
    expect(english.filter((t) => /[áéíóú]|Código|Rápido|Recomendado|Visión|Económico|Nuevo|Mejor|Gratis|Estable|Eficiente|Empresarial|Compacto|Razonamiento|Contexto/.test(t))).toEqual([]);
    expect(Object.keys(TIERS_EN).filter((t) => !tiers.has(t))).toEqual([]);
    expect(CLOUD_TEXTS['es-LA'].tier('🔥 Recomendado')).toBe('🔥 Recomendado');
  });
});

describe('the local catalogue in English', () => {
  const en = LOCAL_TEXTS['en-US'];

  it('has every built-in description and every Spanish badge, and no text the catalogue lacks', () => {
    expect(Object.keys(DESCS_EN).sort()).toEqual(BUILT_IN_CATALOGUE.map((e) => e.desc).sort());
    const badges = new Set(BUILT_IN_CATALOGUE.flatMap((e) => e.badges));
    expect(Object.keys(BADGES_EN).filter((b) => !badges.has(b))).toEqual([]);
  });

  it.each([
    ['Ene 2025', 'Jan 2025'],
    ['Abr 2026', 'Apr 2026'],
    ['Dic 2023', 'Dec 2023'],
    ['Sep 2024', 'Sep 2024'],
    ['2024', '2024'],
    ['', ''],
  ])('the cutoff "%s" reads "%s"', (cutoff, english) => {
    expect(en.entryCutoff(cutoff)).toBe(english);
    expect(LOCAL_TEXTS['es-LA'].entryCutoff(cutoff)).toBe(cutoff);
  });

  it("a remote entry's own texts are shown as sent", () => {
    expect(en.entryDesc('Remoto.')).toBe('Remoto.');
    expect(en.entryBadge('🌐 Remoto')).toBe('🌐 Remoto');
    expect(en.entryBadge('🧠 Razonamiento')).toBe('🧠 Reasoning');
  });
});
