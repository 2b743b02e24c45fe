// Five-field cron schedules as the companion's scheduler reads them: the same acceptance rules and
// the same run times, so the form refuses exactly what the service would refuse.

export interface CronSchedule {
  minutes: ReadonlySet<number>;
  hours: ReadonlySet<number>;
  days: ReadonlySet<number>;
  months: ReadonlySet<number>;
  weekdays: ReadonlySet<number>; // 0 = Sunday
  daysRestricted: boolean;
  weekdaysRestricted: boolean;
}

export type CronError =
  | { kind: 'fields'; count: number }
  | { kind: 'value'; field: FieldName; item: string }
  | { kind: 'never' };

export type CronCheck = { ok: true; schedule: CronSchedule } | { ok: false; error: CronError };

export type FieldName = 'minute' | 'hour' | 'dayOfMonth' | 'month' | 'dayOfWeek';

interface FieldSpec {
  name: FieldName;
  min: number;
  max: number;
  names?: readonly string[]; // three-letter names, the first standing for `min`
}

const MONTH_NAMES = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];
const DAY_NAMES = ['sun', 'mon', 'tue', 'wed', 'thu', 'fri', 'sat'];

const FIELDS: readonly FieldSpec[] = [
  { name: 'minute', min: 0, max: 59 },
  { name: 'hour', min: 0, max: 23 },
  { name: 'dayOfMonth', min: 1, max: 31 },
  { name: 'month', min: 1, max: 12, names: MONTH_NAMES },
  { name: 'dayOfWeek', min: 0, max: 7, names: DAY_NAMES },
];

function value(text: string, spec: FieldSpec): number | null {
  if (/^\d+$/.test(text)) {
    const n = Number(text);
    return n >= spec.min && n <= spec.max ? n : null;
  }
  const at = spec.names?.indexOf(text.toLowerCase()) ?? -1;
  return at >= 0 ? spec.min + at : null;
}

/** The values of one field, or null when the field is not valid. */
function parseField(text: string, spec: FieldSpec): Set<number> | null {
  const values = new Set<number>();
  for (const item of text.split(',')) {
    const match = /^([^/]+)(?:\/(\d+))?$/.exec(item);
    if (!match) return null;
    const [, range, stepText] = match;
    let from: number | null;
    let to: number | null;
    if (range === '*') {
      from = spec.min;
      to = spec.max;
    } else if (range.includes('-')) {
      const parts = range.split('-');
      if (parts.length !== 2) return null;
      from = value(parts[0], spec);
      to = value(parts[1], spec);
    } else {
      from = value(range, spec);
      // "5/20": from 5 to the end of the range.
      to = stepText === undefined ? from : spec.max;
    }
    if (from === null || to === null || from > to) return null;
    const step = stepText === undefined ? 1 : Number(stepText);
    if (step < 1 || (stepText !== undefined && step > spec.max - spec.min)) return null;
    for (let v = from; v <= to; v += step) values.add(v);
  }
  return values;
}

const DAYS_IN_MONTH = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]; // February at its longest

export function parseCron(expression: string): CronCheck {
  const fields = expression.trim().split(/\s+/).filter(Boolean);
  if (fields.length !== 5) return { ok: false, error: { kind: 'fields', count: fields.length } };
  const sets: Set<number>[] = [];
  for (let i = 0; i < 5; i++) {
    const set = parseField(fields[i], FIELDS[i]);
    if (!set) return { ok: false, error: { kind: 'value', field: FIELDS[i].name, item: fields[i] } };
    sets.push(set);
  }
  const [minutes, hours, days, months, rawWeekdays] = sets;
  const weekdays = new Set([...rawWeekdays].map((d) => d % 7));
  const schedule: CronSchedule = {
    minutes,
    hours,
    days,
    months,
    weekdays,
    daysRestricted: days.size < 31,
    weekdaysRestricted: weekdays.size < 7,
  };
  // Only a day of month alone can make a schedule that never fires (31 February, 31 April...).
  if (schedule.daysRestricted && !schedule.weekdaysRestricted) {
    const possible = [...months].some((m) => [...days].some((d) => d <= DAYS_IN_MONTH[m - 1]));
    if (!possible) return { ok: false, error: { kind: 'never' } };
  }
  return { ok: true, schedule };
}

function dayMatches(s: CronSchedule, year: number, month: number, day: number): boolean {
  if (!s.months.has(month)) return false;
  const inDays = s.days.has(day);
  const inWeek = s.weekdays.has(new Date(Date.UTC(year, month - 1, day)).getUTCDay());
  return s.daysRestricted && s.weekdaysRestricted ? inDays || inWeek : inDays && inWeek;
}

interface WallTime {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
}

const formatters = new Map<string, Intl.DateTimeFormat>();

/** The wall-clock time of an instant in the time zone. */
export function wallTime(at: number, timeZone: string): WallTime {
  let f = formatters.get(timeZone);
  if (!f) {
    f = new Intl.DateTimeFormat('en-US', { timeZone, hourCycle: 'h23', year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric' });
    formatters.set(timeZone, f);
  }
  const parts = Object.fromEntries(f.formatToParts(at).map((p) => [p.type, p.value]));
  return { year: +parts.year, month: +parts.month, day: +parts.day, hour: +parts.hour % 24, minute: +parts.minute };
}

const wallMs = (w: WallTime) => Date.UTC(w.year, w.month - 1, w.day, w.hour, w.minute);

/**
 * The instant of a wall-clock time in the time zone: the earlier one when the hour repeats, null
 * when a daylight-saving change skips it.
 */
export function instantOf(w: WallTime, timeZone: string): number | null {
  const target = wallMs(w);
  const found: number[] = [];
  for (const probe of [target - 14 * 3600_000, target + 14 * 3600_000]) {
    const offset = wallMs(wallTime(probe, timeZone)) - probe;
    const at = target - offset;
    if (wallMs(wallTime(at, timeZone)) === target) found.push(at);
  }
  return found.length ? Math.min(...found) : null;
}

const SEARCH_YEARS = 28; // the calendar repeats its weekdays and leap days within this

/** The next `count` run times strictly after `after` (ms since the epoch), in the time zone. */
export function nextRuns(schedule: CronSchedule, after: number, count: number, timeZone: string): number[] {
  const runs: number[] = [];
  const start = wallTime(after, timeZone);
  const day = new Date(Date.UTC(start.year, start.month - 1, start.day));
  const end = Date.UTC(start.year + SEARCH_YEARS, start.month - 1, start.day);
  const hours = [...schedule.hours].sort((a, b) => a - b);
  const minutes = [...schedule.minutes].sort((a, b) => a - b);
  for (; day.getTime() <= end && runs.length < count; day.setUTCDate(day.getUTCDate() + 1)) {
    const [year, month, date] = [day.getUTCFullYear(), day.getUTCMonth() + 1, day.getUTCDate()];
    if (!dayMatches(schedule, year, month, date)) continue;
    for (const hour of hours) {
      for (const minute of minutes) {
        const at = instantOf({ year, month, day: date, hour, minute }, timeZone);
        if (at === null || at <= after || runs.includes(at)) continue;
        runs.push(at);
        if (runs.length === count) return runs;
      }
    }
  }
  return runs;
}
