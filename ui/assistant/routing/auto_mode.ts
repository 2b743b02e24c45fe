// Auto Mode: a local, instant classification of a request that picks its intent and where it
// should run (local model, premium cloud model, or local compression followed by the cloud).
import type { Intent } from './types';

export type AutoMode = 'local' | 'premium' | 'hybrid';

export interface AutoModeDecision {
  mode: AutoMode;
  intent: Intent;
  /** Shown to the user. */
  reason: string;
  recommendedProvider: string;
}

const LOCAL_PROVIDER = 'ollama';

const FENCE = '```';
const CONTROL_FLOW_CALL = /(for|while|if|switch)\s*\(/i;
const ALGORITHMIC_WORDS = ['map(', 'reduce(', 'filter(', 'algorithm', 'complexity', 'recurs', 'sorting', 'binary search', 'tree', 'graph', 'matrix'];
const ARCHITECTURE_WORDS = [
  'arquitectura', 'escalable', 'diseño', 'patrones', 'sistema', 'microservicios', 'infraestructura', 'solid', 'dry', 'inyección',
  'architecture', 'scalable', 'design', 'patterns', 'system', 'microservices', 'kubernetes', 'docker', 'cloud', 'aws',
];
const DEBUG_WORDS = [
  'error', 'bug', 'falla', 'excepción', 'trace', 'crash', 'no funciona', 'rompe', 'undefined', 'null pointer', 'memory leak',
  'segmentation fault', 'stack trace', 'fail', 'exception', 'leak', 'profil', 'logs', 'unhandled',
];
const BUSINESS_WORDS = ['negocio', 'financiero', 'marketing', 'estrategia', 'informe', 'business', 'financial', 'strategy', 'report', 'roi'];
const CODE_WORDS = [
  'archivo', 'leer', 'escribir', 'carpeta', 'directorio', 'buscar', 'reemplazar', 'crear', 'código', 'code', 'función',
  'componente', 'script', 'escribe', 'implementa', 'refactor',
];

// Word counts above which a request counts as demanding.
const LONG_DEBUG_OR_BUSINESS = 30;
const LONG_ALGORITHMIC = 100;
const MASSIVE = 600;

const PREFERRED_FOR_INTENT: Partial<Record<Intent, string>> = { debug: 'anthropic', code: 'groq', architect: 'gemini' };

const REASON_MASSIVE = 'Carga masiva de datos: Comprimiendo contexto con Local antes de usar Premium.';
const REASON_LOCAL = 'Complejidad manejable. Desviado a Local (Ollama) para privacidad absoluta y costo $0.';
const REASON_FALLBACK = 'Fallback a recursos disponibles.';
const reasonComplex = (intent: Intent, provider: string) => `Alta complejidad semántica detectada en ${intent}. Usando ${provider}.`;

/** Pieces of the text split at runs of white space. */
export function countWords(text: string): number {
  return text.split(/\s+/).length;
}

function signalsOf(text: string) {
  const lower = text.toLowerCase();
  const hasAny = (words: readonly string[]) => words.some((word) => lower.includes(word));
  return {
    fence: text.includes(FENCE),
    algorithmic: CONTROL_FLOW_CALL.test(text) || hasAny(ALGORITHMIC_WORDS),
    architecture: hasAny(ARCHITECTURE_WORDS),
    debug: hasAny(DEBUG_WORDS),
    business: hasAny(BUSINESS_WORDS),
    codeWords: hasAny(CODE_WORDS),
  };
}

/** `available` lists the usable providers in preference order ("ollama" first when present). */
export function decideAutoMode(text: string, available: readonly string[]): AutoModeDecision {
  const words = countWords(text);
  const signal = signalsOf(text);

  const intent: Intent = signal.architecture
    ? 'architect'
    : signal.debug
      ? 'debug'
      : signal.codeWords || signal.fence || signal.algorithmic
        ? 'code'
        : 'chat';

  const complex =
    signal.architecture ||
    (signal.debug && words > LONG_DEBUG_OR_BUSINESS) ||
    (signal.algorithmic && words > LONG_ALGORITHMIC) ||
    (signal.business && words > LONG_DEBUG_OR_BUSINESS);

  const local = available.includes(LOCAL_PROVIDER);
  const cloudProviders = available.filter((p) => p !== LOCAL_PROVIDER);
  const cloud = cloudProviders.length > 0;
  const firstAvailable = available[0] ?? '';

  let provider = local ? LOCAL_PROVIDER : firstAvailable;
  if (complex && cloud) {
    const preferred = PREFERRED_FOR_INTENT[intent];
    provider = preferred && available.includes(preferred) ? preferred : cloudProviders[0];
  }

  if (words > MASSIVE && local && cloud) return { mode: 'hybrid', intent, reason: REASON_MASSIVE, recommendedProvider: provider };
  if (complex && cloud) return { mode: 'premium', intent, reason: reasonComplex(intent, provider), recommendedProvider: provider };
  if (local) return { mode: 'local', intent, reason: REASON_LOCAL, recommendedProvider: LOCAL_PROVIDER };
  return { mode: cloud ? 'premium' : 'local', intent, reason: REASON_FALLBACK, recommendedProvider: firstAvailable };
}
