import { describe, expect, it } from 'vitest';
import { clearSession, isAdminSession, readSession, writeSession } from './session';

describe('session lookup', () => {
  it('finds nothing in empty stores', () => {
    expect(readSession()).toBeNull();
  });

  it('reads the persistent store before the window-session store', () => {
    sessionStorage.setItem('kelt_token', 'window-token');
    sessionStorage.setItem('kelt_role', 'CEO');
    localStorage.setItem('kelt_token', 'persistent-token');
    localStorage.setItem('kelt_role', 'USER');
    expect(readSession()).toEqual({ token: 'persistent-token', role: 'USER' });
  });

  it('falls back to the window-session store', () => {
    sessionStorage.setItem('kelt_token', 'window-token');
    sessionStorage.setItem('kelt_role', 'CEO');
    expect(readSession()).toEqual({ token: 'window-token', role: 'CEO' });
  });

  it('reads a missing role as USER', () => {
    localStorage.setItem('kelt_token', 't');
    expect(readSession()).toEqual({ token: 't', role: 'USER' });
  });

  it.each([
    [true, localStorage, sessionStorage],
    [false, sessionStorage, localStorage],
  ])('keepSignedIn=%s writes to one store only and empties the other', (keep, target, other) => {
    other.setItem('kelt_token', 'stale');
    other.setItem('kelt_role', 'CEO');
    writeSession({ token: 'fresh', role: 'USER' }, keep);
    expect(target.getItem('kelt_token')).toBe('fresh');
    expect(target.getItem('kelt_role')).toBe('USER');
    expect(other.getItem('kelt_token')).toBeNull();
    expect(other.getItem('kelt_role')).toBeNull();
    expect(readSession()).toEqual({ token: 'fresh', role: 'USER' });
  });

  it('logout clears both stores and leaves other keys alone', () => {
    localStorage.setItem('kelt_token', 'a');
    localStorage.setItem('kelt_role', 'CEO');
    localStorage.setItem('kelt_theme', 'ocean');
    sessionStorage.setItem('kelt_token', 'b');
    sessionStorage.setItem('kelt_role', 'USER');
    clearSession();
    expect(readSession()).toBeNull();
    expect([localStorage.length, sessionStorage.length]).toEqual([1, 0]);
    expect(localStorage.getItem('kelt_theme')).toBe('ocean');
  });

  it.each([
    ['CEO', true],
    ['ceo', false],
    ['USER', false],
  ])('role %s is admin: %s', (role, admin) => {
    expect(isAdminSession({ token: 't', role })).toBe(admin);
  });
});
