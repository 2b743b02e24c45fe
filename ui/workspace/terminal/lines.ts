// The lines the terminal keeps, and the caps that keep a flood of output from freezing the panel.
import type { AnsiSegment } from './ansi';

export const MAX_LINES = 5000;
export const MAX_LINE_CHARS = 10_000;

/** Status lines the screen shows in the current language. */
export type TerminalNote = 'welcome' | 'tryIt' | 'finished' | 'killed';

export interface TerminalLine {
  /** Stable across drops from the top, for rendering keys. */
  readonly id: number;
  readonly segments: readonly AnsiSegment[];
  /** Characters cut off past MAX_LINE_CHARS. */
  readonly more: number;
  readonly note?: TerminalNote;
}

export function lineText(line: TerminalLine): string {
  return line.segments.map((s) => s.text).join('');
}

/** Appends and keeps the newest `max` lines; `dropped` counts every line let go so far. */
export function keepNewest<T>(
  lines: readonly T[],
  dropped: number,
  added: readonly T[],
  max = MAX_LINES,
): { lines: readonly T[]; dropped: number } {
  if (added.length === 0) return { lines, dropped };
  const all = added.length >= max ? added.slice(added.length - max) : lines.concat(added);
  const over = Math.max(0, all.length - max);
  return {
    lines: over > 0 ? all.slice(over) : all,
    dropped: dropped + lines.length + added.length - Math.min(all.length, max),
  };
}
