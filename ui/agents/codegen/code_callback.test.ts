import { describe, expect, it } from 'vitest';
import type { PendingReview } from '../../workspace/session/session_api';
import { codeCallbackFor, type EditorSide } from './code_callback';

const TARGET = '/p/tax.py';

function fakeEditor(start: { active: string | null; text: string; dirty: boolean }) {
  const state = { ...start, review: null as PendingReview | null };
  const events: string[] = [];
  const side: EditorSide = {
    activeFile: () => state.active,
    isDirty: (path) => path === state.active && state.dirty,
    review: () => state.review,
    editorText: () => state.text,
    async proposeReview(path, originalCode, newCode) {
      state.review = { active: true, path, originalCode, newCode };
      events.push(`review ${originalCode} → ${newCode}`);
    },
    putCode(text) {
      state.text = text;
      state.dirty = true;
      events.push(`put ${text}`);
    },
  };
  return { side, state, events };
}

describe('codeCallbackFor', () => {
  it.each([
    ['a clean target is replaced each attempt', { active: TARGET, text: 'disk', dirty: false }, ['put v1', 'put v2']],
    ['unsaved edits of the user become a review that keeps them as the original', { active: TARGET, text: 'mine', dirty: true }, ['review mine → v1', 'review mine → v2']],
    ['another active file is left alone', { active: '/p/other.py', text: 'other', dirty: true }, []],
  ])('%s', (_name, start, expected) => {
    const editor = fakeEditor(start);
    const show = codeCallbackFor(editor.side, TARGET);
    show('v1');
    show('v2');
    expect(editor.events).toEqual(expected);
  });

  it('after the user accepts the review, the next attempt replaces the now clean buffer', () => {
    const editor = fakeEditor({ active: TARGET, text: 'mine', dirty: true });
    const show = codeCallbackFor(editor.side, TARGET);
    show('v1');
    Object.assign(editor.state, { review: null, text: 'v1', dirty: false });
    show('v2');
    expect(editor.events).toEqual(['review mine → v1', 'put v2']);
  });
});
