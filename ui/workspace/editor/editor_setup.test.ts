import { vi } from 'vitest';
import { EditorSelection } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { undo, undoDepth } from '@codemirror/commands';
import { language } from '@codemirror/language';
import { getChunks, getOriginalDoc } from '@codemirror/merge';
import { createEditor, INITIAL_TEXT, type EditorController } from './editor_setup';
import { loadLanguage } from './language_support';
import { loadVim } from './vim_loader';

let controller: EditorController | null = null;

afterEach(() => {
  controller?.destroy();
  controller = null;
  document.body.innerHTML = '';
});

function setup(vimEnabled = false) {
  const events = {
    onDocChange: vi.fn(),
    onContentChange: vi.fn(),
    onCursorChange: vi.fn(),
    onHoverWord: vi.fn(),
    onGhostAccept: vi.fn(),
    onGhostReject: vi.fn(),
    onCaretMoved: vi.fn(),
  };
  const parent = document.body.appendChild(document.createElement('div'));
  controller = createEditor(parent, { vimEnabled, events: () => events });
  return { events, view: controller.view, handle: controller.handle, controller };
}

function typeText(view: EditorView, text: string) {
  view.dispatch(view.state.update(view.state.replaceSelection(text), { userEvent: 'input.type' }));
}

function putCursor(view: EditorView, pos: number) {
  view.dispatch({ selection: { anchor: pos } });
}

function press(view: EditorView, key: string, keyCode: number): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key, keyCode, bubbles: true, cancelable: true });
  view.contentDOM.dispatchEvent(event);
  return event;
}

const ghost = (view: EditorView) => view.dom.querySelector('.cm-ghost-suggestion');

const numbered = (from: number, to: number) =>
  Array.from({ length: Math.max(0, to - from + 1) }, (_, i) => `line ${from + i}`).join('\n');

describe('loading text', () => {
  it('starts with the greeting in TypeScript with JSX', () => {
    const { handle, view } = setup();
    expect(handle.getContent()).toBe(INITIAL_TEXT);
    expect(view.state.facet(language)?.name).toBe('typescript');
  });

  it('setContent is not an edit: no onDocChange, no undo back to the previous text', () => {
    const { handle, view, events } = setup();
    typeText(view, 'edited ');
    events.onDocChange.mockClear();
    events.onContentChange.mockClear();

    handle.setContent('second file\nline two');

    expect(handle.getContent()).toBe('second file\nline two');
    expect(events.onDocChange).not.toHaveBeenCalled();
    expect(events.onContentChange).not.toHaveBeenCalled();
    expect(undoDepth(view.state)).toBe(0);
    expect(undo(view)).toBe(false);
    expect(events.onCursorChange).toHaveBeenLastCalledWith(1, 1);
  });

  it('keeps the chosen language across loads', async () => {
    const { handle, view } = setup();
    handle.setLanguage('python');
    await vi.waitFor(() => expect(view.state.facet(language)?.name).toBe('python'));
    handle.setContent('x = 1');
    expect(view.state.facet(language)?.name).toBe('python');
  });

  it('a grammar that arrives after another language was chosen is dropped', async () => {
    const { handle, view } = setup();
    handle.setLanguage('rust');
    handle.setLanguage('jsx');
    await loadLanguage('rust');
    await new Promise((r) => setTimeout(r, 0));
    expect(view.state.facet(language)?.name).toBe('javascript');
  });
});

describe('reports of user edits', () => {
  it.each([
    [60, numbered(10, 59), numbered(61, 110)],
    [3, numbered(1, 2), numbered(4, 53)],
  ])('at line %i hands 50-line windows around the cursor', async (line, before, after) => {
    const { handle, view, events } = setup();
    handle.setContent(numbered(1, 120));
    putCursor(view, view.state.doc.line(line).to);

    typeText(view, 'X');

    expect(events.onDocChange).toHaveBeenCalledTimes(1);
    expect(events.onContentChange).toHaveBeenCalledTimes(1);
    expect(events.onContentChange).toHaveBeenCalledWith(before, after, `line ${line}X`, `line ${line}X`.length);
    await vi.waitFor(() => expect(events.onCursorChange).toHaveBeenLastCalledWith(line, `line ${line}X`.length + 1));
  });

  it('reports the cursor on a bare selection change without calling it an edit', async () => {
    const { handle, view, events } = setup();
    handle.setContent('first\nsecond');
    putCursor(view, 'first\nse'.length);
    await vi.waitFor(() => expect(events.onCursorChange).toHaveBeenLastCalledWith(2, 3));
    expect(events.onDocChange).not.toHaveBeenCalled();
    expect(events.onCaretMoved).toHaveBeenCalled();
  });

  it('reports the cursor after the frame that shows the edits, once for a burst of them', async () => {
    const { handle, view, events } = setup();
    handle.setContent('abc');
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    events.onCursorChange.mockClear();
    putCursor(view, 3);
    typeText(view, 'd');
    typeText(view, 'e');
    expect(events.onCursorChange).not.toHaveBeenCalled();
    await vi.waitFor(() => expect(events.onCursorChange).toHaveBeenCalledOnce());
    expect(events.onCursorChange).toHaveBeenCalledWith(1, 6);
  });

  it('reports an empty word when the pointer leaves', () => {
    const { view, events } = setup();
    view.dom.dispatchEvent(new MouseEvent('mouseleave', { clientX: 4, clientY: 5 }));
    expect(events.onHoverWord).toHaveBeenCalledWith('', 4, 5);
  });
});

describe('selection', () => {
  it.each([
    [6, 11, 'world'],
    [11, 6, 'world'],
    [3, 3, ''],
  ])('from %i to %i reads %j', (anchor, head, text) => {
    const { handle, view } = setup();
    handle.setContent('hello world');
    view.dispatch({ selection: { anchor, head } });
    expect(handle.getSelectedText()).toBe(text);
    expect(handle.getSelectionOffsets()).toEqual({ start: Math.min(anchor, head), end: Math.max(anchor, head) });
  });

  it('reads the main one of several selections', () => {
    const { handle, view } = setup();
    handle.setContent('hello world');
    view.dispatch({ selection: EditorSelection.create([EditorSelection.range(0, 5), EditorSelection.range(6, 11)], 0) });
    expect(handle.getSelectedText()).toBe('hello');
    expect(handle.getSelectionOffsets()).toEqual({ start: 0, end: 5 });
  });
});

describe('ghost suggestion', () => {
  it('shows after the cursor and Tab takes it in', () => {
    const { handle, view, events } = setup();
    handle.setContent('const a = ');
    putCursor(view, 10);
    handle.setSuggestion('42;\nfoo()');
    expect(ghost(view)?.textContent).toBe('42;\nfoo()');

    const tab = press(view, 'Tab', 9);

    expect(tab.defaultPrevented).toBe(true);
    expect(handle.getContent()).toBe('const a = 42;\nfoo()');
    expect(view.state.selection.main.head).toBe(view.state.doc.length);
    expect(ghost(view)).toBeNull();
    expect(events.onGhostAccept).toHaveBeenCalledExactlyOnceWith('42;\nfoo()');
    handle.clearSuggestion();
    expect(events.onGhostReject).not.toHaveBeenCalled();
  });

  it('goes away on an edit, and clearing then reports the rejection once', () => {
    const { handle, view, events } = setup();
    handle.setContent('let b');
    putCursor(view, 5);
    handle.setSuggestion(' = 1');
    typeText(view, ' ');
    expect(ghost(view)).toBeNull();

    handle.clearSuggestion();
    handle.clearSuggestion();

    expect(events.onGhostReject).toHaveBeenCalledExactlyOnceWith(' = 1');
    expect(events.onGhostAccept).not.toHaveBeenCalled();
  });

  it('goes away when the cursor moves, so it never shows where it was not asked for', () => {
    const { handle, view } = setup();
    handle.setContent('let b\nlet c');
    putCursor(view, 5);
    handle.setSuggestion(' = 1');
    putCursor(view, 11);
    expect(ghost(view)).toBeNull();
  });

  it('clearing removes a shown ghost', () => {
    const { handle, view } = setup();
    handle.setSuggestion('abc');
    handle.clearSuggestion();
    expect(ghost(view)).toBeNull();
  });

  it.each([
    ['no suggestion', false],
    ['a suggestion hidden by an edit', true],
  ])('Tab indents with %s', (_, withHidden) => {
    const { handle, view, events } = setup();
    handle.setContent('x');
    putCursor(view, 0);
    if (withHidden) {
      handle.setSuggestion('zzz');
      typeText(view, 'a');
    }
    const before = handle.getContent();

    expect(press(view, 'Tab', 9).defaultPrevented).toBe(true);

    expect(handle.getContent()).toBe(`  ${before}`);
    expect(events.onGhostAccept).not.toHaveBeenCalled();
  });
});

describe('review', () => {
  it('shows the proposal as a diff, without an edit report, and keeps it on exit', () => {
    const { handle, view, events } = setup();
    handle.setContent('a\nb\nc');

    handle.setReviewMode('a\nb\nc', 'a\nB\nc');

    expect(handle.getContent()).toBe('a\nB\nc');
    expect(events.onDocChange).not.toHaveBeenCalled();
    expect(getChunks(view.state)?.chunks).toHaveLength(1);
    expect(view.dom.querySelector('.cm-changedLine')).not.toBeNull();

    handle.exitReviewMode();

    expect(handle.getContent()).toBe('a\nB\nc');
    expect(getChunks(view.state)).toBeNull();
    expect(view.dom.querySelector('.cm-changedLine, .cm-deletedChunk')).toBeNull();
  });

  it('a second review replaces the first', () => {
    const { handle, view } = setup();
    handle.setReviewMode('one', 'two');
    handle.setReviewMode('three', 'four');
    expect(handle.getContent()).toBe('four');
    expect(getOriginalDoc(view.state).toString()).toBe('three');
  });
});

describe('swapping slots keeps the document, cursor and undo', () => {
  it('switching vim off before its bindings arrive leaves them off', async () => {
    const { view, controller } = setup();
    controller.setVim(true);
    controller.setVim(false);
    await loadVim();
    await new Promise((r) => setTimeout(r, 0));
    expect(view.dom.querySelector('.cm-vimCursorLayer')).toBeNull();
  });

  it('toggling vim on and off', async () => {
    const { handle, view, controller } = setup();
    handle.setContent('abc');
    putCursor(view, 3);
    typeText(view, 'd');

    controller.setVim(true);
    await vi.waitFor(() => expect(view.dom.querySelector('.cm-vimCursorLayer')).not.toBeNull());
    controller.setVim(false);

    expect(view.dom.querySelector('.cm-vimCursorLayer')).toBeNull();
    expect(handle.getContent()).toBe('abcd');
    expect(view.state.selection.main.head).toBe(4);
    expect(undo(view)).toBe(true);
    expect(handle.getContent()).toBe('abc');
  });

  it('vim keys work while it is on', async () => {
    const { handle, view } = setup(true);
    await vi.waitFor(() => expect(view.dom.querySelector('.cm-vimCursorLayer')).not.toBeNull());
    handle.setContent('abc');
    putCursor(view, 0);
    press(view, 'x', 88);
    expect(handle.getContent()).toBe('bc');
  });

  it('changing the language', async () => {
    const { handle, view } = setup();
    handle.setContent('x = 1');
    putCursor(view, 5);
    typeText(view, '0');

    handle.setLanguage('python');

    await vi.waitFor(() => expect(view.state.facet(language)?.name).toBe('python'));
    expect(handle.getContent()).toBe('x = 10');
    expect(view.state.selection.main.head).toBe(6);
    expect(undoDepth(view.state)).toBe(1);
  });
});
