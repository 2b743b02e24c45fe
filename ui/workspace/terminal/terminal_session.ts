// The terminal outlives its panel: the bottom panel unmounts on a tab switch, while a command
// keeps running and must stay reachable for Kill. The workspace creates one session and keeps it.
import type { ChildEvent } from '../../lib/types';
import { errorText, type ChildProcess, type spawnZsh } from '../../lib/bridge';
import { PLAIN, parseAnsiLine, type AnsiStyle } from './ansi';
import { addToHistory, stepDown, stepUp } from './history';
import { MAX_LINE_CHARS, MAX_LINES, keepNewest, type TerminalLine, type TerminalNote } from './lines';
import { SESSION_TEXTS } from './texts';

export interface TerminalState {
  readonly lines: readonly TerminalLine[];
  /** Oldest lines let go to stay within MAX_LINES. */
  readonly dropped: number;
  /** Newest first. */
  readonly history: readonly string[];
  readonly historyPosition: number;
  readonly running: boolean;
}

export interface TerminalDeps {
  spawn: typeof spawnZsh;
  /** Calls `flush` later; defaults to the next animation frame. */
  schedule?: (flush: () => void) => void;
}

export interface TerminalSession {
  getState(): TerminalState;
  subscribe(listener: () => void): () => void;
  /** Resolves once the child has started (or failed to). */
  run(commandLine: string, projectPath?: string): Promise<void>;
  kill(): void;
  clear(): void;
  /** Both return the text for the input. */
  historyUp(currentInput: string): string;
  historyDown(): string;
  dispose(): void;
}

interface Job {
  child: ChildProcess | null;
  stopped: boolean;
}

function nextFrame(flush: () => void): void {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => flush());
  else setTimeout(flush, 16);
}

const ignore = () => {};

export function createTerminalSession(deps: TerminalDeps): TerminalSession {
  const schedule = deps.schedule ?? nextFrame;
  let ids = 0;
  const plainLine = (text: string): TerminalLine => ({ id: ids++, segments: text ? [{ text, style: PLAIN }] : [], more: 0 });
  const noteLine = (note: TerminalNote): TerminalLine => ({ ...plainLine(SESSION_TEXTS.notes[note]), note });

  let state: TerminalState = {
    lines: [noteLine('welcome'), noteLine('tryIt'), plainLine('')],
    dropped: 0,
    history: [],
    historyPosition: -1,
    running: false,
  };
  const listeners = new Set<() => void>();
  let job: Job | null = null;
  let disposed = false;
  // Colours carry over from one output line to the next.
  let style: AnsiStyle = PLAIN;
  // Output waits here until the next frame so a flood of lines costs one render per frame.
  let pending: TerminalLine[] = [];
  let pendingDropped = 0;
  let scheduled = false;

  const setState = (next: TerminalState) => {
    state = next;
    for (const listener of [...listeners]) listener();
  };

  /** Applies `patch` and appends the pending output followed by `added`, in one update. */
  const commit = (patch: Partial<TerminalState>, added: TerminalLine[]) => {
    const all = pending.length ? pending.concat(added) : added;
    const kept = keepNewest(state.lines, state.dropped + pendingDropped, all);
    pending = [];
    pendingDropped = 0;
    setState({ ...state, ...patch, lines: kept.lines, dropped: kept.dropped });
  };

  const flush = () => {
    scheduled = false;
    if (!disposed && (pending.length || pendingDropped)) commit({}, []);
  };

  const queue = (line: TerminalLine) => {
    pending.push(line);
    // A hidden window gets no frames: keep the waiting output bounded too.
    if (pending.length >= 2 * MAX_LINES) {
      pending = pending.slice(MAX_LINES);
      pendingDropped += MAX_LINES;
    }
    if (!scheduled) {
      scheduled = true;
      schedule(flush);
    }
  };

  const outputLine = (text: string): TerminalLine => {
    const parsed = parseAnsiLine(text, style, MAX_LINE_CHARS);
    style = parsed.end;
    return { id: ids++, segments: parsed.segments, more: parsed.more };
  };

  const handle = (e: ChildEvent) => {
    if (e.event === 'Stdout') queue(outputLine(e.payload));
    else if (e.event === 'Stderr') queue(outputLine('❌ ' + e.payload));
    else if (e.event === 'Error') queue(plainLine('⚠️ ' + e.payload));
    else if (e.event === 'Terminated') commit({ running: false }, [noteLine('finished')]);
  };

  const stopChild = (current: Job) => {
    current.stopped = true;
    current.child?.kill().catch((err) => {
      if (job === current && !disposed) queue(plainLine('⚠️ ' + errorText(err)));
    });
  };

  return {
    getState: () => state,

    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    run(commandLine, projectPath = '') {
      const command = commandLine.trim();
      if (disposed || !command || state.running) return Promise.resolve();
      job?.child?.detach();
      const current: Job = { child: null, stopped: false };
      job = current;
      style = PLAIN;
      commit({ running: true, history: addToHistory(state.history, command), historyPosition: -1 }, [
        plainLine('❯ ' + command),
      ]);

      const onEvent = (e: ChildEvent) => {
        if (job === current && !disposed) handle(e);
      };
      let started: Promise<ChildProcess>;
      try {
        started = deps.spawn(['-c', command], onEvent, projectPath ? { cwd: projectPath } : {});
      } catch (err) {
        started = Promise.reject(err);
      }
      return started.then(
        (child) => {
          current.child = child;
          if (current.stopped) child.kill().catch(ignore);
          if (job !== current || disposed) child.detach();
        },
        (err) => {
          if (job === current && !disposed) commit({ running: false }, [plainLine('⚠️ ' + errorText(err))]);
        },
      );
    },

    kill() {
      if (disposed || !state.running || !job) return;
      stopChild(job);
      commit({ running: false }, [noteLine('killed')]);
    },

    clear() {
      if (disposed) return;
      pending = [];
      pendingDropped = 0;
      setState({ ...state, lines: [plainLine('')], dropped: 0 });
    },

    historyUp(currentInput) {
      const step = stepUp(state.history, state.historyPosition, currentInput);
      if (step.position !== state.historyPosition) setState({ ...state, historyPosition: step.position });
      return step.input;
    },

    historyDown() {
      const step = stepDown(state.history, state.historyPosition);
      if (step.position !== state.historyPosition) setState({ ...state, historyPosition: step.position });
      return step.input;
    },

    dispose() {
      if (disposed) return;
      if (job && state.running) stopChild(job);
      disposed = true;
      job?.child?.detach();
      pending = [];
      listeners.clear();
    },
  };
}
