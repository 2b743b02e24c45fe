// Shadowpen: inline completion after the cursor. Requests are debounced with a delay that follows
// the model's speed, a newer request aborts the older one, and typing what the suggestion predicted
// shows the rest at once without asking again.
import { generateOnce } from '../providers/generate_once';
import { isAbort } from '../providers/http';
import type { ProviderRecord } from '../providers/types';

export const START_DELAY_MS = 200;
export const MIN_DELAY_MS = 80;
export const MAX_DELAY_MS = 350;

/** The next debounce delay: 60 % of the last request's duration, kept between 80 and 350 ms. */
export function nextDelay(durationMs: number): number {
  return Math.min(MAX_DELAY_MS, Math.max(MIN_DELAY_MS, 0.6 * durationMs));
}

/**
 * The shown part of an answer: without a code fence around it, cut at a file separator, without
 * line breaks at its ends. Spaces at its start stay: "return" + " total;" must not become
 * "returntotal;".
 */
export function cleanSuggestion(answer: string): string {
  let text = answer.replace(/^\s*\n/, '').trimEnd();
  text = text.replace(/^(\s*)```[\w+-]*\n/, '').replace(/\n?```$/, '');
  const separator = text.indexOf('<|file_separator|>');
  if (separator >= 0) text = text.slice(0, separator);
  return text.trim() ? text.trimEnd() : '';
}

export function fimPrompt(prefix: string, after: string): string {
  return `<|fim_prefix|>${prefix}<|fim_suffix|>${after}<|fim_middle|>`;
}

/** Where the cursor is: the lines around it, the whole cursor line and the column in it. */
export interface CompletionContext {
  before: string;
  after: string;
  line: string;
  /** Offset of the cursor in `line`; the whole line lies before it when absent. */
  column?: number;
}

export interface ShadowpenOptions {
  config(): ProviderRecord;
  enabled(): boolean;
  onSuggestion(text: string): void;
  onClear(): void;
  /** The model call; tests and benches may give their own. */
  complete?(record: ProviderRecord, prompt: string, sides: { prefix: string; suffix: string }, signal: AbortSignal): Promise<string>;
  now?(): number;
}

export interface Shadowpen {
  requestCompletion(context: CompletionContext): void;
  /** Aborts the request in flight and forgets what was predicted (the cursor left, the workspace closed). */
  cancelCompletion(): void;
  readonly delay: number;
}

const prefixOf = ({ before, line }: CompletionContext) => (before ? `${before}\n${line}` : line);

export function createShadowpen(options: ShadowpenOptions): Shadowpen {
  const complete =
    options.complete ?? ((record, prompt, sides, signal) => generateOnce(record, prompt, { use: 'fillInMiddle', signal, sides }));
  const now = options.now ?? (() => performance.now());
  let inFlight: AbortController | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let lastPrefix = '';
  let remainder = '';
  let delay = START_DELAY_MS;
  // The prefix of the newest request, known at once (not after the debounce): an answer to an older
  // prefix must not land where the text has moved on.
  let newestPrefix = '';

  /** Shows what is left of `suggestion` after the text typed since `prefix`, when it still fits. */
  const typeThrough = (prefix: string, suggestion: string): boolean => {
    if (!suggestion || !newestPrefix.startsWith(prefix)) return false;
    const typed = newestPrefix.slice(prefix.length);
    if (!suggestion.startsWith(typed)) return false;
    remainder = suggestion.slice(typed.length);
    lastPrefix = newestPrefix;
    if (remainder) options.onSuggestion(remainder);
    else options.onClear();
    return true;
  };

  const abort = () => {
    inFlight?.abort();
    inFlight = null;
  };

  async function run(context: CompletionContext, prefix: string): Promise<void> {
    abort();
    const controller = new AbortController();
    inFlight = controller;
    const column = context.column ?? context.line.length;
    const sides = {
      prefix: context.before ? `${context.before}\n${context.line.slice(0, column)}` : context.line.slice(0, column),
      suffix: context.after ? `${context.line.slice(column)}\n${context.after}` : context.line.slice(column),
    };
    const started = now();
    try {
      const answer = await complete(options.config(), fimPrompt(prefix, context.after), sides, controller.signal);
      if (controller.signal.aborted) return;
      delay = nextDelay(now() - started);
      const suggestion = cleanSuggestion(answer);
      if (!suggestion) return;
      if (newestPrefix === prefix) {
        remainder = suggestion;
        options.onSuggestion(suggestion);
      } else {
        // The user typed on while the model answered: keep what still fits, drop the rest.
        typeThrough(prefix, suggestion);
      }
    } catch (error) {
      if (!isAbort(error) && !controller.signal.aborted) console.error('Shadowpen error:', error);
    } finally {
      if (inFlight === controller) inFlight = null;
    }
  }

  return {
    requestCompletion(context) {
      const prefix = prefixOf(context);
      newestPrefix = prefix;
      if (remainder && typeThrough(lastPrefix, remainder)) {
        clearTimeout(timer);
        abort();
        return;
      }
      options.onClear();
      remainder = '';
      lastPrefix = prefix;
      clearTimeout(timer);
      if (!options.enabled() || context.before.trim() === '') {
        abort();
        return;
      }
      timer = setTimeout(() => void run(context, prefix), delay);
    },
    cancelCompletion() {
      clearTimeout(timer);
      abort();
      remainder = '';
      newestPrefix = '';
    },
    get delay() {
      return delay;
    },
  };
}
