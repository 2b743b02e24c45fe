import { renderHook } from '@testing-library/react';
import {
  isTextField,
  takesEnter,
  shortcutFor,
  useWorkspaceShortcuts,
  type ShortcutAction,
  type ShortcutContext,
  type ShortcutHandlers,
  type ShortcutKey,
} from './shortcuts';

const CTX: ShortcutContext = { hasOpenFile: true, tabCount: 3, reviewPending: false, editBoxOpen: false };
const NONE = { ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, targetTakesEnter: false };

function k(key: string, mods: Partial<Omit<ShortcutKey, 'key'>> = {}): ShortcutKey {
  return { ...NONE, key, ...mods };
}
const ctrl = { ctrlKey: true };
const cmd = { metaKey: true };

describe('shortcutFor', () => {
  it.each<[string, ShortcutKey, Partial<ShortcutContext>, ShortcutAction | null]>([
    ['ctrl+P', k('p', ctrl), {}, { kind: 'togglePalette' }],
    ['cmd+P upper case', k('P', cmd), {}, { kind: 'togglePalette' }],
    ['ctrl+K with a file', k('k', ctrl), {}, { kind: 'editSelection' }],
    ['ctrl+K in the editor', k('k', { ...ctrl, targetTakesEnter: true }), {}, { kind: 'editSelection' }],
    ['ctrl+K without a file', k('k', ctrl), { hasOpenFile: false }, { kind: 'togglePalette' }],
    ['ctrl+1', k('1', ctrl), {}, { kind: 'openTab', index: 0 }],
    ['cmd+3 of three', k('3', cmd), {}, { kind: 'openTab', index: 2 }],
    ['ctrl+4 of three', k('4', ctrl), {}, null],
    ['ctrl+9 of nine', k('9', ctrl), { tabCount: 9 }, { kind: 'openTab', index: 8 }],
    ['ctrl+0', k('0', ctrl), { tabCount: 9 }, null],
    ['digit by code on another layout', k('&', { ...ctrl, code: 'Digit1' }), {}, { kind: 'openTab', index: 0 }],
    ['digit by code beyond the tabs', k('(', { ...ctrl, code: 'Digit9' }), {}, null],
    ['ctrl+shift+A', k('A', { ...ctrl, shiftKey: true }), {}, { kind: 'attachSelection' }],
    ['cmd+shift+a', k('a', { ...cmd, shiftKey: true }), {}, { kind: 'attachSelection' }],
    ['ctrl+A alone is select-all', k('a', ctrl), {}, null],
    ['ctrl+shift+P', k('P', { ...ctrl, shiftKey: true }), {}, null],
    ['ctrl+alt+P', k('p', { ...ctrl, altKey: true }), {}, null],
    ['ctrl+S with a file', k('s', { ...ctrl, targetTakesEnter: true }), {}, { kind: 'save' }],
    ['ctrl+S without a file', k('s', ctrl), { hasOpenFile: false }, { kind: 'suppress' }],
    ['plain P', k('p'), {}, null],
    ['plain 1', k('1'), {}, null],
    ['Enter on a pending review', k('Enter'), { reviewPending: true }, { kind: 'acceptReview' }],
    ['Escape on a pending review', k('Escape'), { reviewPending: true }, { kind: 'rejectReview' }],
    ['Enter without a review', k('Enter'), {}, null],
    ['Escape without a review', k('Escape'), {}, null],
    ['Enter in a text field', k('Enter', { targetTakesEnter: true }), { reviewPending: true }, null],
    ['Escape in a text field', k('Escape', { targetTakesEnter: true }), { reviewPending: true }, null],
    ['Enter with the edit box open', k('Enter'), { reviewPending: true, editBoxOpen: true }, null],
    ['Escape with the edit box open', k('Escape'), { reviewPending: true, editBoxOpen: true }, null],
    ['shift+Enter on a review', k('Enter', { shiftKey: true }), { reviewPending: true }, null],
    ['ctrl+Enter on a review', k('Enter', ctrl), { reviewPending: true }, null],
  ])('%s', (_name, key, ctx, expected) => {
    expect(shortcutFor(key, { ...CTX, ...ctx })).toEqual(expected);
  });
});

describe('isTextField', () => {
  function inBody(html: string, selector: string): Element | null {
    document.body.innerHTML = html;
    return document.querySelector(selector);
  }
  it.each([
    ['<input id="x">', '#x', true],
    ['<textarea id="x"></textarea>', '#x', true],
    ['<select id="x"></select>', '#x', true],
    ['<div contenteditable="true"><span id="x">a</span></div>', '#x', true],
    ['<div class="cm-editor"><div class="cm-content" contenteditable="true"><div id="x">line</div></div></div>', '#x', true],
    ['<div contenteditable="false"><span id="x">a</span></div>', '#x', false],
    ['<button id="x">ok</button>', '#x', false],
    ['<div id="x" tabindex="0"></div>', '#x', false],
    ['', '#missing', false],
  ])('%s', (html, selector, expected) => {
    expect(isTextField(inBody(html, selector))).toBe(expected);
  });
});

describe('takesEnter', () => {
  it.each([
    ['<button id="x">❌ Rechazar</button>', true],
    ['<a id="x" href="#">a</a>', true],
    ['<div role="treeitem"><span id="x">f.ts</span></div>', true],
    ['<input id="x">', true],
    ['<div id="x" data-testid="status-bar"></div>', false],
  ])('%s', (html, expected) => {
    document.body.innerHTML = html;
    expect(takesEnter(document.querySelector('#x'))).toBe(expected);
  });
});

describe('useWorkspaceShortcuts', () => {
  function setup(ctx: Partial<ShortcutContext> = {}) {
    const handlers: ShortcutHandlers = {
      togglePalette: vi.fn(),
      editSelection: vi.fn(),
      openTab: vi.fn(),
      attachSelection: vi.fn(),
      save: vi.fn(),
      acceptReview: vi.fn(),
      rejectReview: vi.fn(),
    };
    const hook = renderHook(() => useWorkspaceShortcuts(handlers, () => ({ ...CTX, ...ctx })));
    return { handlers, hook };
  }
  function press(init: KeyboardEventInit, target: EventTarget = document.body) {
    const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    target.dispatchEvent(event);
    return event;
  }

  it.each<[string, KeyboardEventInit, Partial<ShortcutContext>, keyof ShortcutHandlers | null, unknown[], boolean]>([
    ['ctrl+2 opens the second tab', { key: '2', ctrlKey: true }, {}, 'openTab', [1], true],
    ['ctrl+4 with three tabs is left alone', { key: '4', ctrlKey: true }, {}, null, [], false],
    ['ctrl+S without a file only blocks the browser', { key: 's', ctrlKey: true }, { hasOpenFile: false }, null, [], true],
    ['ctrl+S saves', { key: 's', ctrlKey: true }, {}, 'save', [], true],
    ['Escape rejects a pending review', { key: 'Escape' }, { reviewPending: true }, 'rejectReview', [], true],
    ['a plain letter passes', { key: 'x' }, { reviewPending: true }, null, [], false],
  ])('%s', (_name, init, ctx, called, args, prevented) => {
    const { handlers } = setup(ctx);
    const event = press(init);
    expect(event.defaultPrevented).toBe(prevented);
    for (const [name, fn] of Object.entries(handlers)) {
      if (name === called) expect(fn).toHaveBeenCalledWith(...args);
      else expect(fn).not.toHaveBeenCalled();
    }
  });

  it('Enter typed in the code editor stays a newline', () => {
    const { handlers } = setup({ reviewPending: true });
    document.body.innerHTML = '<div class="cm-editor"><div contenteditable="true" id="ed"></div></div>';
    const event = press({ key: 'Enter' }, document.getElementById('ed')!);
    expect(event.defaultPrevented).toBe(false);
    expect(handlers.acceptReview).not.toHaveBeenCalled();
  });

  it('runs before a handler that stops the event on its way down', () => {
    const { handlers } = setup();
    document.body.innerHTML = '<div id="box"></div>';
    const box = document.getElementById('box')!;
    box.addEventListener('keydown', (e) => e.stopPropagation(), true);
    press({ key: 'p', metaKey: true }, box);
    expect(handlers.togglePalette).toHaveBeenCalledOnce();
  });

  it('stops listening when unmounted', () => {
    const { handlers, hook } = setup();
    hook.unmount();
    const event = press({ key: 'p', ctrlKey: true });
    expect(handlers.togglePalette).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(false);
  });
});
