import { describe, expect, it } from 'vitest';
import { isAcceptablePassword } from './password';

describe('isAcceptablePassword', () => {
  it.each([
    ['abc1234', false],
    ['abcdefgh', false],
    ['12345678', false],
    ['abcdefg1', true],
    ['1234567Z', true],
    ['ñandú123', true],
    ['ñññññ123', false],
  ])('%s -> %s', (password, expected) => {
    expect(isAcceptablePassword(password)).toBe(expected);
  });
});
