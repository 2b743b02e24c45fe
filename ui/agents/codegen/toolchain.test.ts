import { describe, expect, it } from 'vitest';
import { emptyToolchain, toolchainFromAnswer } from './toolchain';

describe('toolchainFromAnswer', () => {
  it.each([
    ['a failed status', { success: false, toolchain: { git: { installed: true, version: '2.4' } } }],
    ['no toolchain', { success: true }],
    ['not an object', 'ok'],
    ['null', null],
  ])('%s leaves the status as it was', (_name, body) => {
    expect(toolchainFromAnswer(body)).toBeNull();
  });

  it('takes the tools it knows and reads anything odd as not installed', () => {
    const status = toolchainFromAnswer({
      success: true,
      toolchain: { git: { installed: true, version: '2.47.3' }, node: { installed: 'yes', version: 20 }, extra: { installed: true } },
    });
    expect(status).toEqual({ ...emptyToolchain(), git: { installed: true, version: '2.47.3' } });
  });
});
