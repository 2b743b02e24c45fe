import { describe, expect, it } from 'vitest';
import { nextRunOf } from './next_run';
import type { TaskRecord } from './tasks';

const base: TaskRecord = { _id: '1', name: 'n', description: 'd', cronExpression: '0 9 * * *', agentType: 'Data-Mind', status: 'active' };
const now = Date.parse('2026-02-27T23:59:30Z');

describe('nextRunOf', () => {
  it.each<[string, Partial<TaskRecord>, { at: string | null; timeZone?: string; fromService: boolean }]>([
    ['the service figure wins', { timeZone: 'Europe/Madrid', nextRunAt: '2026-02-28T08:00:00Z' }, { at: '2026-02-28T08:00:00Z', timeZone: 'Europe/Madrid', fromService: true }],
    ['computed in the service zone when it gives none', { timeZone: 'Europe/Madrid' }, { at: '2026-02-28T08:00:00.000Z', timeZone: 'Europe/Madrid', fromService: true }],
    ['paused: no next run', { status: 'paused', timeZone: 'UTC', nextRunAt: null }, { at: null, timeZone: 'UTC', fromService: true }],
    ['an unreadable schedule: none', { cronExpression: 'nunca', timeZone: 'UTC' }, { at: null, timeZone: 'UTC', fromService: true }],
  ])('%s', (_name, patch, expected) => {
    expect(nextRunOf({ ...base, ...patch }, now)).toMatchObject(expected);
  });

  it('without a service zone the browser zone is used and said to be local', () => {
    const next = nextRunOf(base, now);
    expect(next.fromService).toBe(false);
    expect(next.timeZone).toBe(Intl.DateTimeFormat().resolvedOptions().timeZone);
    expect(next.at).not.toBeNull();
  });
});
