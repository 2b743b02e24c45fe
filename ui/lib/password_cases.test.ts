// The shared table of password cases: the companion's rule reads the same file, so the two
// cannot drift apart.
import { describe, expect, it } from 'vitest';
import cases from '../../tests/fixtures/password_cases.json';
import { isAcceptablePassword } from './password';

describe('isAcceptablePassword on the shared password cases', () => {
  it('has cases on both sides of the rule', () => {
    expect(cases.some((c) => c.accepted)).toBe(true);
    expect(cases.some((c) => !c.accepted)).toBe(true);
  });

  it.each(cases)('$password -> $accepted ($why)', ({ password, accepted }) => {
    expect(isAcceptablePassword(password)).toBe(accepted);
  });
});
