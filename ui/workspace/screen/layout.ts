// Panel sizes of the workspace: drag rules, keyboard steps and the stored copy.
import { readKey, STORAGE_KEYS, writeKey } from '../../lib/storage_keys';

export interface Layout {
  bottomHeight: number;
  bottomShown: boolean;
  sidebarWidth: number;
}

export const DEFAULT_LAYOUT: Layout = { bottomHeight: 270, bottomShown: true, sidebarWidth: 320 };
export const BOTTOM_LIMITS = { min: 120, max: 600 } as const;
export const SIDEBAR_LIMITS = { min: 250, max: 800 } as const;
export const KEY_STEP = 10;

export function clamp(value: number, limits: { min: number; max: number }): number {
  return Math.min(limits.max, Math.max(limits.min, Math.round(value)));
}

/** The bottom panel grows as its handle moves up. */
export function dragBottomHeight(startHeight: number, startY: number, currentY: number): number {
  return clamp(startHeight + (startY - currentY), BOTTOM_LIMITS);
}

/** The sidebar sits on the right, so it grows as its handle moves left. */
export function dragSidebarWidth(startWidth: number, startX: number, currentX: number): number {
  return clamp(startWidth + (startX - currentX), SIDEBAR_LIMITS);
}

export type HandleKind = 'bottom' | 'sidebar';

const KEY_DIRECTIONS: Record<HandleKind, Record<string, number>> = {
  bottom: { ArrowUp: 1, ArrowDown: -1 },
  sidebar: { ArrowLeft: 1, ArrowRight: -1 },
};

/** New size after an arrow key on a handle, or null for keys the handle ignores. */
export function keyResize(kind: HandleKind, size: number, key: string): number | null {
  const direction = KEY_DIRECTIONS[kind][key];
  if (direction === undefined) return null;
  return clamp(size + direction * KEY_STEP, kind === 'bottom' ? BOTTOM_LIMITS : SIDEBAR_LIMITS);
}

function sizeOr(value: unknown, fallback: number, limits: { min: number; max: number }): number {
  return typeof value === 'number' && Number.isFinite(value) ? clamp(value, limits) : fallback;
}

/** Whatever storage held, a usable layout: each unusable field takes its default. */
export function parseLayout(raw: string | null): Layout {
  let data: unknown = null;
  try {
    data = raw === null ? null : JSON.parse(raw);
  } catch {
    data = null;
  }
  if (typeof data !== 'object' || data === null || Array.isArray(data)) return { ...DEFAULT_LAYOUT };
  const fields = data as Record<string, unknown>;
  return {
    bottomHeight: sizeOr(fields.bottomHeight, DEFAULT_LAYOUT.bottomHeight, BOTTOM_LIMITS),
    bottomShown: typeof fields.bottomShown === 'boolean' ? fields.bottomShown : DEFAULT_LAYOUT.bottomShown,
    sidebarWidth: sizeOr(fields.sidebarWidth, DEFAULT_LAYOUT.sidebarWidth, SIDEBAR_LIMITS),
  };
}

export function loadLayout(): Layout {
  return parseLayout(readKey(STORAGE_KEYS.layout));
}

export function saveLayout(layout: Layout): void {
  try {
    writeKey(STORAGE_KEYS.layout, JSON.stringify(layout));
  } catch {
    // A full or blocked store only costs the sizes on the next start.
  }
}
