// Pure rules over the row of tabs.
import type { TabRecord } from './session_api';

export function withTab(tabs: TabRecord[], tab: TabRecord): TabRecord[] {
  return tabs.some((t) => t.path === tab.path) ? tabs : [...tabs, tab];
}

export function withTabLang(tabs: TabRecord[], path: string, lang: string): TabRecord[] {
  return tabs.map((t) => (t.path === path && t.lang !== lang ? { ...t, lang } : t));
}

/**
 * Closing a tab: the remaining tabs and the file to show next. Closing the active tab lands on
 * the rightmost remaining one (null when none is left); closing another keeps the active file.
 */
export function closeTabRule(
  tabs: TabRecord[],
  closed: string,
  active: string | null,
): { tabs: TabRecord[]; nextActive: string | null } {
  const rest = tabs.filter((t) => t.path !== closed);
  if (active !== closed) return { tabs: rest, nextActive: active };
  return { tabs: rest, nextActive: rest.length > 0 ? rest[rest.length - 1].path : null };
}
