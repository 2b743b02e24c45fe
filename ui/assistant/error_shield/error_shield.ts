// Error Shield: every saved file is checked for serious bugs; what the model finds shows over the
// editor for a few seconds. Each save supersedes the check of the one before, so an answer about
// an older text never reaches the banner.
import { fileNameOf } from '../code_health/analysis';
import { generateOnce } from '../providers/generate_once';
import { createStore, providerStore, type Store } from '../providers/store';
import type { ProviderRecord } from '../providers/types';

export interface ShieldIssue {
  severity: 'critical' | 'warning';
  message: string;
}

export interface ShieldState {
  issues: ShieldIssue[];
  shown: boolean;
}

export interface ErrorShield {
  store: Store<ShieldState>;
  /** After a successful save of `text` at `path`. Resolves when the check is over (tests wait on it). */
  check(path: string, text: string): Promise<void>;
  dismiss(): void;
  dispose(): void;
}

export interface ErrorShieldDeps {
  record?: () => ProviderRecord;
  hideAfterMs?: number;
}

export const MIN_LENGTH = 50;
export const TEXT_LIMIT = 3000;
export const HIDE_AFTER_MS = 8000;

const CODE_FENCE = '```';

const INSTRUCTION =
  'Analiza este código buscando SOLO bugs críticos de lógica, race conditions, o vulnerabilidades de seguridad (NO errores de estilo ni sintaxis). Si hay problemas, responde con un JSON: [{"severity":"critical|warning","message":"descripción breve"}]. Si no hay problemas serios responde exactamente: []';

export function shieldPrompt(path: string, text: string): string {
  return [INSTRUCTION, '', `Archivo: ${fileNameOf(path)}`, CODE_FENCE, text.slice(0, TEXT_LIMIT), CODE_FENCE].join('\n');
}

export function shouldCheck(text: string): boolean {
  return text.trim() !== '' && text.length >= MIN_LENGTH;
}

/** The list between the answer's first "[" and last "]"; nothing when there is no such span. */
export function parseShieldAnswer(answer: string): ShieldIssue[] {
  const start = answer.indexOf('[');
  const end = answer.lastIndexOf(']');
  if (start < 0 || end < start) return [];
  const parsed: unknown = JSON.parse(answer.slice(start, end + 1));
  if (!Array.isArray(parsed)) return [];
  return parsed.flatMap((raw): ShieldIssue[] => {
    if (typeof raw !== 'object' || raw === null) return [];
    const { severity, message } = raw as Record<string, unknown>;
    if (typeof message !== 'string' || !message.trim()) return [];
    return [{ severity: severity === 'critical' ? 'critical' : 'warning', message }];
  });
}

export function createErrorShield(deps: ErrorShieldDeps = {}): ErrorShield {
  const record = deps.record ?? (() => providerStore.get().activeRecord);
  const hideAfterMs = deps.hideAfterMs ?? HIDE_AFTER_MS;
  const store = createStore<ShieldState>({ issues: [], shown: false });
  let saves = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const hide = () => {
    clearTimeout(timer);
    timer = undefined;
    if (store.get().shown) store.set({ issues: [], shown: false });
  };

  return {
    store,
    async check(path, text) {
      const mine = ++saves;
      // The banner describes the text as it was; a newer save makes that stale.
      hide();
      if (!shouldCheck(text)) return;
      let issues: ShieldIssue[];
      try {
        issues = parseShieldAnswer(await generateOnce(record(), shieldPrompt(path, text), { use: 'errorShield' }));
      } catch {
        return;
      }
      if (mine !== saves || issues.length === 0) return;
      store.set({ issues, shown: true });
      timer = setTimeout(hide, hideAfterMs);
    },
    dismiss: hide,
    dispose() {
      saves += 1;
      hide();
    },
  };
}
