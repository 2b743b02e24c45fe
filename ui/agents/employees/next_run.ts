// When a task fires next, as the card states it.
import { nextRuns, parseCron } from './cron';
import type { TaskRecord } from './tasks';

export interface NextRun {
  /** ISO 8601 instant; null while paused or when the schedule cannot be read. */
  at: string | null;
  /** The zone the schedule runs in, and whether the service named it. */
  timeZone: string;
  fromService: boolean;
}

function browserZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
}

/** The service's own figure when it gives one; else computed from the schedule in its (or this machine's) zone. */
export function nextRunOf(task: TaskRecord, now: number): NextRun {
  const fromService = typeof task.timeZone === 'string' && task.timeZone !== '';
  const timeZone = fromService ? task.timeZone! : browserZone();
  if (task.status !== 'active') return { at: null, timeZone, fromService };
  if (typeof task.nextRunAt === 'string') return { at: task.nextRunAt, timeZone, fromService };
  const check = parseCron(task.cronExpression);
  if (!check.ok) return { at: null, timeZone, fromService };
  try {
    const [next] = nextRuns(check.schedule, now, 1, timeZone);
    return { at: next === undefined ? null : new Date(next).toISOString(), timeZone, fromService };
  } catch {
    return { at: null, timeZone, fromService };
  }
}
