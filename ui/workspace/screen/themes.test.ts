import { describe, expect, it } from 'vitest';
import { STORAGE_KEYS } from '../../lib/storage_keys';
import { applyTheme, readStoredTheme, THEMES } from './themes';

describe('themes', () => {
  it.each(THEMES)('%s goes to the body and into storage', (theme) => {
    applyTheme(theme);
    expect(document.body.getAttribute('data-theme')).toBe(theme);
    expect(localStorage.getItem(STORAGE_KEYS.theme)).toBe(theme);
  });

  it.each([
    [null, 'dark'],
    ['light', 'light'],
    ['ocean', 'ocean'],
    ['solarized', 'dark'],
    ['LIGHT', 'dark'],
    ['', 'dark'],
  ])('stored %s is read as %s', (stored, theme) => {
    if (stored !== null) localStorage.setItem(STORAGE_KEYS.theme, stored);
    expect(readStoredTheme()).toBe(theme);
  });
});
