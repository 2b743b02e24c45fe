// The four colour themes: the body's data-theme attribute selects the variables in themes.css.
import { readKey, STORAGE_KEYS, writeKey } from '../../lib/storage_keys';

export const THEMES = ['dark', 'light', 'cyberpunk', 'ocean'] as const;
export type Theme = (typeof THEMES)[number];
export const DEFAULT_THEME: Theme = 'dark';

export function normalizeTheme(value: unknown): Theme {
  return THEMES.find((theme) => theme === value) ?? DEFAULT_THEME;
}

export function readStoredTheme(): Theme {
  return normalizeTheme(readKey(STORAGE_KEYS.theme));
}

export function applyTheme(theme: Theme): void {
  document.body.setAttribute('data-theme', theme);
  try {
    writeKey(STORAGE_KEYS.theme, theme);
  } catch {
    // The colours still change; only the next start forgets them.
  }
}
