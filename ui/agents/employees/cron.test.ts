import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { nextRuns, parseCron } from './cron';

interface CronCase {
  expression: string;
  valid: boolean;
  next?: string[];
  never?: boolean;
  why?: string;
  reason?: string;
}

const table = JSON.parse(readFileSync(path.resolve(__dirname, '../../../tests/fixtures/cron_cases.json'), 'utf8')) as {
  start: string;
  timeZone: string;
  cases: CronCase[];
};
const start = Date.parse(table.start);

describe('the scheduler case table', () => {
  it.each(table.cases.filter((c) => c.valid).map((c) => [c.expression, c.why, c.next!] as const))('%j (%s) runs next at the same times', (expression, _why, next) => {
    const check = parseCron(expression);
    if (!check.ok) throw new Error(`refused: ${JSON.stringify(check.error)}`);
    expect(nextRuns(check.schedule, start, 3, table.timeZone).map((t) => new Date(t).toISOString().replace('.000', ''))).toEqual(next);
  });

  it.each(table.cases.filter((c) => !c.valid).map((c) => [c.expression, c.reason, c.never === true] as const))('%j is refused (%s)', (expression, _reason, never) => {
    const check = parseCron(expression);
    expect(check.ok).toBe(false);
    if (!check.ok) expect(check.error.kind === 'never').toBe(never);
  });
});

describe('daylight-saving changes', () => {
  const parse = (e: string) => {
    const check = parseCron(e);
    if (!check.ok) throw new Error('refused');
    return check.schedule;
  };
  const iso = (t: number) => new Date(t).toISOString();

  it('a local time skipped in spring does not fire that day', () => {
    // Madrid jumps from 02:00 to 03:00 on 29 March 2026.
    const runs = nextRuns(parse('30 2 * * *'), Date.parse('2026-03-28T12:00:00Z'), 2, 'Europe/Madrid');
    expect(runs.map(iso)).toEqual(['2026-03-30T00:30:00.000Z', '2026-03-31T00:30:00.000Z']);
  });

  it('a repeated local hour in autumn fires once, at its first pass', () => {
    // Madrid goes back from 03:00 to 02:00 on 25 October 2026.
    const runs = nextRuns(parse('30 2 * * *'), Date.parse('2026-10-24T12:00:00Z'), 2, 'Europe/Madrid');
    expect(runs.map(iso)).toEqual(['2026-10-25T00:30:00.000Z', '2026-10-26T01:30:00.000Z']);
  });
});
