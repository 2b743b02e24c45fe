// Downloading one Ollama model: the command-line program through the host's process facility
// (desktop), or the streamed /api/pull request (web mode). Each pull can be stopped.
import type { ChildEvent } from '../../lib/types';
import type { PullProgress } from './catalogue';

export const PULL_START: PullProgress = { status: 'Iniciando...', percent: 0 };
export const PULL_DONE: PullProgress = { status: 'Completado ✅', percent: 100 };
export const PULL_FAILED: PullProgress = { status: 'Error de descarga', percent: 0 };
export const PULL_RUN_FAILED: PullProgress = { status: 'Fallo ejecución', percent: 0 };
export const PULL_NOT_STARTED: PullProgress = { status: 'Error de conexión', percent: 0 };

// Escape sequences the program uses to redraw its progress bar.
const ANSI = /\u001b\[[0-9;?]*[A-Za-z]/g;

/** A line of the program's output as a status: escapes dropped, the last redraw kept, trimmed. */
export function cleanLine(raw: string): string {
  const redraws = raw.replace(ANSI, '').split('\r');
  return (redraws.filter((r) => r.trim()).pop() ?? '').trim();
}

/**
 * The first whole number followed by "%", else the previous percent. Held below 100 while the
 * program runs: only its exit code says the download is complete.
 */
export function percentOfLine(line: string, previous: number): number {
  const m = /(?<![\d.])(\d+)%/.exec(line);
  return m ? Math.min(99, Number(m[1])) : previous;
}

/** One line of the /api/pull stream; null for a line that is not JSON; throws for an error line. */
export function progressOfJson(line: string): PullProgress | null {
  let value: unknown;
  try {
    value = JSON.parse(line);
  } catch {
    return null;
  }
  if (!value || typeof value !== 'object') return null;
  const v = value as { status?: unknown; total?: unknown; completed?: unknown; error?: unknown };
  if (typeof v.error === 'string') throw new Error(v.error);
  const total = typeof v.total === 'number' && v.total > 0 ? v.total : 0;
  const completed = typeof v.completed === 'number' ? v.completed : 0;
  return {
    status: typeof v.status === 'string' ? v.status : 'Descargando...',
    percent: total ? Math.min(99, Math.round((completed / total) * 100)) : 0,
  };
}

export interface ChildHandle {
  kill(): Promise<void>;
  detach(): void;
}

export interface PullMeans {
  desktop: boolean;
  pullOverHttp(tag: string, onLine: (line: string) => void, signal: AbortSignal): Promise<void>;
  spawnOllama(args: string[], onEvent: (e: ChildEvent) => void): Promise<ChildHandle>;
}

export interface RunningPull {
  /** Resolves when the pull has ended, with true when the model is now complete. */
  finished: Promise<boolean>;
  stop(): void;
}

export function runPull(tag: string, means: PullMeans, report: (p: PullProgress) => void): RunningPull {
  return means.desktop ? runProgram(tag, means, report) : runHttp(tag, means, report);
}

function runHttp(tag: string, means: PullMeans, report: (p: PullProgress) => void): RunningPull {
  const abort = new AbortController();
  let stopped = false;
  const finished = means
    .pullOverHttp(tag, (line) => {
      const p = progressOfJson(line);
      if (p && !stopped) report(p);
    }, abort.signal)
    .then(() => {
      if (!stopped) report(PULL_DONE);
      return !stopped;
    })
    .catch(() => {
      if (!stopped) report(PULL_FAILED);
      return false;
    });
  return { finished, stop: () => { stopped = true; abort.abort(); } };
}

function runProgram(tag: string, means: PullMeans, report: (p: PullProgress) => void): RunningPull {
  let percent = 0;
  let stopped = false;
  let child: ChildHandle | null = null;
  let settle: (ok: boolean) => void = () => {};
  const finished = new Promise<boolean>((resolve) => (settle = resolve));
  const onEvent = (e: ChildEvent) => {
    if (stopped) return;
    if (e.event === 'Stdout' || e.event === 'Stderr') {
      const status = cleanLine(e.payload);
      if (!status) return;
      percent = percentOfLine(status, percent);
      report({ status, percent });
    } else if (e.event === 'Error') {
      report(PULL_RUN_FAILED);
    } else if (e.event === 'Terminated') {
      const ok = e.payload.code === 0;
      report(ok ? PULL_DONE : PULL_FAILED);
      settle(ok);
    }
  };
  means.spawnOllama(['pull', tag], onEvent).then(
    (handle) => {
      child = handle;
      if (stopped) void handle.kill().catch(() => undefined);
    },
    () => {
      if (!stopped) report(PULL_NOT_STARTED);
      settle(false);
    },
  );
  return {
    finished,
    stop() {
      if (stopped) return;
      stopped = true;
      if (child) {
        void child.kill().catch(() => undefined);
        child.detach();
      }
      settle(false);
    },
  };
}
