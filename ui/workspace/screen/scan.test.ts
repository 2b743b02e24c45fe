import { describe, expect, it } from 'vitest';
import { runScan, type ScanSteps } from './scan';

function recorder(fail: { probe?: boolean; check?: boolean } = {}) {
  const calls: string[] = [];
  const steps: ScanSteps = {
    probe: async () => {
      calls.push('probe');
      if (fail.probe) throw new Error('down');
      return { status: 'online', models: ['llama3'] };
    },
    onProbe: (result) => calls.push(`probed:${result.status}`),
    check: async () => {
      calls.push('check');
      if (fail.check) throw new Error('down');
    },
    announce: () => calls.push('announce'),
  };
  return { calls, steps };
}

describe('the scan', () => {
  it.each([
    ['all steps succeed', {}, ['probe', 'probed:online', 'check', 'announce']],
    ['the probe fails', { probe: true }, ['probe', 'probed:offline', 'check', 'announce']],
    ['the check fails', { check: true }, ['probe', 'probed:online', 'check', 'announce']],
  ])('%s: runs in order to the end', async (_case, fail, expected) => {
    const { calls, steps } = recorder(fail);
    await runScan(steps);
    expect(calls).toEqual(expected);
  });
});
