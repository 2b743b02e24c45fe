// Window-wide keyboard shortcuts of the workspace. The rule table is pure (shortcutFor); the hook
// only reads the live context, runs the handler and stops the browser's own reaction.
import { useEffect, useRef } from 'react';

export interface ShortcutContext {
  hasOpenFile: boolean;
  tabCount: number;
  reviewPending: boolean;
  editBoxOpen: boolean;
}

export interface ShortcutHandlers {
  togglePalette(): void;
  editSelection(): void;
  /** 0-based. */
  openTab(index: number): void;
  attachSelection(): void;
  save(): void;
  acceptReview(): void;
  rejectReview(): void;
}

export type ShortcutAction =
  | { kind: 'togglePalette' }
  | { kind: 'editSelection' }
  | { kind: 'openTab'; index: number }
  | { kind: 'attachSelection' }
  | { kind: 'save' }
  | { kind: 'acceptReview' }
  | { kind: 'rejectReview' }
  // Nothing to run, but the browser's default must not happen (its "save page" dialog).
  | { kind: 'suppress' };

export interface ShortcutKey {
  key: string;
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  targetTakesEnter: boolean;
}

const TEXT_FIELD = 'input, textarea, select, [contenteditable]:not([contenteditable="false"])';

/** True for an element where typing goes into text, the code editor's contenteditable included. */
export function isTextField(el: Element | null): boolean {
  return !!el && typeof el.closest === 'function' && el.closest(TEXT_FIELD) !== null;
}

// Controls that act on Enter themselves: Enter on the focused "❌ Rechazar" must reject, not accept.
const OWN_ENTER = 'button, a[href], summary, [role="button"], [role="tab"], [role="treeitem"], [role="option"], [role="menuitem"]';

/** True where Enter and Escape already mean something: text fields and focused controls. */
export function takesEnter(el: Element | null): boolean {
  return isTextField(el) || (!!el && typeof el.closest === 'function' && el.closest(OWN_ENTER) !== null);
}

function digitOf(key: string, code?: string): number | null {
  if (/^[1-9]$/.test(key)) return Number(key);
  const m = code ? /^Digit([1-9])$/.exec(code) : null;
  return m ? Number(m[1]) : null;
}

export function shortcutFor(e: ShortcutKey, ctx: ShortcutContext): ShortcutAction | null {
  const mod = e.ctrlKey || e.metaKey;
  const key = e.key.toLowerCase();

  if (mod && !e.altKey) {
    if (e.shiftKey) return key === 'a' ? { kind: 'attachSelection' } : null;
    if (key === 'p') return { kind: 'togglePalette' };
    if (key === 'k') return ctx.hasOpenFile ? { kind: 'editSelection' } : { kind: 'togglePalette' };
    if (key === 's') return ctx.hasOpenFile ? { kind: 'save' } : { kind: 'suppress' };
    const n = digitOf(e.key, e.code);
    if (n !== null) return n <= ctx.tabCount ? { kind: 'openTab', index: n - 1 } : null;
    return null;
  }

  const plain = !mod && !e.altKey && !e.shiftKey;
  if (plain && ctx.reviewPending && !ctx.editBoxOpen && !e.targetTakesEnter) {
    if (e.key === 'Enter') return { kind: 'acceptReview' };
    if (e.key === 'Escape') return { kind: 'rejectReview' };
  }
  return null;
}

export function runShortcut(action: ShortcutAction, handlers: ShortcutHandlers): void {
  switch (action.kind) {
    case 'openTab':
      handlers.openTab(action.index);
      return;
    case 'suppress':
      return;
    default:
      handlers[action.kind]();
  }
}

export function useWorkspaceShortcuts(handlers: ShortcutHandlers, context: () => ShortcutContext): void {
  // Latest values without re-attaching the listener on every render.
  const handlersRef = useRef(handlers);
  const contextRef = useRef(context);
  handlersRef.current = handlers;
  contextRef.current = context;

  useEffect(() => {
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.isComposing) return;
      const target = e.target instanceof Element ? e.target : null;
      const action = shortcutFor(
        {
          key: e.key,
          code: e.code,
          ctrlKey: e.ctrlKey,
          metaKey: e.metaKey,
          shiftKey: e.shiftKey,
          altKey: e.altKey,
          targetTakesEnter: takesEnter(target),
        },
        contextRef.current(),
      );
      if (!action) return;
      e.preventDefault();
      runShortcut(action, handlersRef.current);
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, []);
}
