import { describe, expect, it } from 'vitest';
import { countWords, decideAutoMode } from './auto_mode';

/** A request of exactly `total` words: the given lead words, then neutral filler. */
const request = (lead: string, total: number) => [lead, ...Array(total - countWords(lead)).fill('hola')].join(' ');

const LOCAL = 'Complejidad manejable. Desviado a Local (Ollama) para privacidad absoluta y costo $0.';
const FALLBACK = 'Fallback a recursos disponibles.';
const MASSIVE = 'Carga masiva de datos: Comprimiendo contexto con Local antes de usar Premium.';
const complexIn = (intent: string, provider: string) => `Alta complejidad semántica detectada en ${intent}. Usando ${provider}.`;

describe('intent signals', () => {
  const signalCases: [string, string[]][] = [
    ['architect', ['arquitectura', 'escalable', 'DISEÑO', 'patrones', 'sistema', 'microservicios', 'infraestructura', 'solid', 'dry', 'INYECCIÓN',
      'architecture', 'scalable', 'design', 'patterns', 'System', 'microservices', 'kubernetes', 'docker', 'cloud', 'AWS']],
    ['debug', ['error', 'bug', 'falla', 'EXCEPCIÓN', 'trace', 'crash', 'no funciona', 'rompe', 'undefined', 'null pointer', 'memory leak',
      'segmentation fault', 'stack trace', 'fail', 'Exception', 'leak', 'profiling', 'logs', 'unhandled']],
    ['code', ['archivo', 'leer', 'escribir', 'carpeta', 'directorio', 'buscar', 'reemplazar', 'crear', 'CÓDIGO', 'code', 'función',
      'componente', 'script', 'escribe', 'implementa', 'Refactor']],
    ['code', ['```', 'for (', 'while(', 'IF  (', 'switch\t(', 'map(', 'reduce(', 'filter(', 'algorithm', 'complexity', 'recursion',
      'sorting', 'binary search', 'tree', 'graph', 'Matrix']],
    ['chat', ['negocio', 'financiero', 'marketing', 'estrategia', 'informe', 'business', 'financial', 'strategy', 'report', 'roi', 'hola, ¿qué tal?']],
  ];
  const rows = signalCases.flatMap(([intent, words]) => words.map((word) => [word, intent] as const));

  it.each(rows)('"%s" gives the intent %s', (word, intent) => {
    expect(decideAutoMode(`por favor ${word} gracias`, ['ollama']).intent).toBe(intent);
  });

  it.each([
    ['architecture wins over debug and code', 'el diseño tiene un bug en el código', 'architect'],
    ['debug wins over code words', 'crear un script que da error', 'debug'],
    ['code words win over chat', 'escribe un poema sobre el negocio', 'code'],
    ['a call needs the parenthesis', 'para cada item, for each one', 'chat'],
  ])('%s', (_name, text, intent) => {
    expect(decideAutoMode(text, ['ollama']).intent).toBe(intent);
  });
});

describe('word count', () => {
  it.each([
    ['one two three', 3],
    ['one \n\t two', 2],
    ['uno\n\ndos\ttres  cuatro', 4],
  ])('%j has %i words', (text, count) => {
    expect(countWords(text)).toBe(count);
  });
});

describe('complexity thresholds (with a local and a cloud provider)', () => {
  const both = ['ollama', 'groq'];
  it.each([
    ['debug, 30 words', request('error', 30), 'local', 'debug'],
    ['debug, 31 words', request('error', 31), 'premium', 'debug'],
    ['business, 30 words', request('informe', 30), 'local', 'chat'],
    ['business, 31 words', request('informe', 31), 'premium', 'chat'],
    ['algorithmic, 100 words', request('sorting', 100), 'local', 'code'],
    ['algorithmic, 101 words', request('sorting', 101), 'premium', 'code'],
    ['architecture, however short', 'arquitectura', 'premium', 'architect'],
    ['code words alone, 500 words', request('refactor', 500), 'local', 'code'],
    ['a long plain question, 600 words', request('hola', 600), 'local', 'chat'],
  ])('%s → %s', (_name, text, mode, intent) => {
    const decision = decideAutoMode(text, both);
    expect([decision.mode, decision.intent]).toEqual([mode, intent]);
  });

  it('counts words at runs of any white space', () => {
    const spread = ['error', ...Array(30).fill('hola')].join(' \n\t ');
    expect(decideAutoMode(spread, both).mode).toBe('premium');
  });
});

describe('decision', () => {
  const longLog = request('error en runtime', 700);
  it.each([
    ['a short bug report stays local', 'arregla este bug', ['ollama', 'groq'],
      { mode: 'local', intent: 'debug', reason: LOCAL, recommendedProvider: 'ollama' }],
    ['architecture goes to gemini', '¿Cómo diseño una arquitectura de microservicios?', ['ollama', 'gemini'],
      { mode: 'premium', intent: 'architect', reason: complexIn('architect', 'gemini'), recommendedProvider: 'gemini' }],
    ['architecture without gemini takes the first cloud provider', 'design patterns', ['ollama', 'openrouter', 'groq'],
      { mode: 'premium', intent: 'architect', reason: complexIn('architect', 'openrouter'), recommendedProvider: 'openrouter' }],
    ['a long debug request goes to anthropic', request('stack trace', 40), ['ollama', 'groq', 'anthropic'],
      { mode: 'premium', intent: 'debug', reason: complexIn('debug', 'anthropic'), recommendedProvider: 'anthropic' }],
    ['a long debug request without anthropic', request('stack trace', 40), ['ollama', 'groq'],
      { mode: 'premium', intent: 'debug', reason: complexIn('debug', 'groq'), recommendedProvider: 'groq' }],
    ['a long algorithmic request goes to groq', request('binary search', 120), ['ollama', 'openrouter', 'groq'],
      { mode: 'premium', intent: 'code', reason: complexIn('code', 'groq'), recommendedProvider: 'groq' }],
    ['a long business request takes the first cloud provider', request('estrategia', 40), ['ollama', 'anthropic', 'openai'],
      { mode: 'premium', intent: 'chat', reason: complexIn('chat', 'anthropic'), recommendedProvider: 'anthropic' }],
    ['complex without local', request('crash', 40), ['gemini', 'anthropic'],
      { mode: 'premium', intent: 'debug', reason: complexIn('debug', 'anthropic'), recommendedProvider: 'anthropic' }],
    ['complex with only local', 'kubernetes', ['ollama'],
      { mode: 'local', intent: 'architect', reason: LOCAL, recommendedProvider: 'ollama' }],
    ['simple with only cloud', '¿qué hora es?', ['groq', 'gemini'],
      { mode: 'premium', intent: 'chat', reason: FALLBACK, recommendedProvider: 'groq' }],
    ['a 700-word error log with local and anthropic is hybrid', longLog, ['ollama', 'anthropic'],
      { mode: 'hybrid', intent: 'debug', reason: MASSIVE, recommendedProvider: 'anthropic' }],
    ['601 plain words with local and cloud are hybrid on the local model', request('hola', 601), ['ollama', 'openai'],
      { mode: 'hybrid', intent: 'chat', reason: MASSIVE, recommendedProvider: 'ollama' }],
    ['a massive request without local is not hybrid', longLog, ['anthropic'],
      { mode: 'premium', intent: 'debug', reason: complexIn('debug', 'anthropic'), recommendedProvider: 'anthropic' }],
    ['a massive request without cloud stays local', longLog, ['ollama'],
      { mode: 'local', intent: 'debug', reason: LOCAL, recommendedProvider: 'ollama' }],
  ])('%s', (_name, text, available, decision) => {
    expect(decideAutoMode(text, available)).toEqual(decision);
  });
});
