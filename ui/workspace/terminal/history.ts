// Command history of the terminal: newest first, repeats kept, position −1 = not browsing.

export const HISTORY_LIMIT = 50;

export interface HistoryStep {
  position: number;
  /** What the input should hold after the step. */
  input: string;
}

export function addToHistory(history: readonly string[], commandLine: string): readonly string[] {
  const command = commandLine.trim();
  if (!command) return history;
  return [command, ...history].slice(0, HISTORY_LIMIT);
}

export function stepUp(history: readonly string[], position: number, input: string): HistoryStep {
  const next = Math.min(position + 1, history.length - 1);
  return { position: next, input: next >= 0 ? history[next] : input };
}

export function stepDown(history: readonly string[], position: number): HistoryStep {
  const next = Math.max(position - 1, -1);
  return { position: next, input: next >= 0 ? history[next] : '' };
}
