import { editorCalls, setupSession } from './test_doubles';

const A = '/p/src/a.ts';
const B = '/p/src/b.ts';

async function withReviewOn(path: string) {
  const ctx = setupSession({ files: { [A]: 'old a\n', [B]: 'old b\n' } });
  await ctx.session.openFile(B);
  await ctx.session.openFile(A);
  await ctx.session.proposeReview(path, `old ${path === A ? 'a' : 'b'}\n`, 'new ñ 日本\n');
  return ctx;
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('review of a proposed change', () => {
  it('shows the diff for the shown file; accepting writes the new code and tells the chat', async () => {
    const { session, editor, host, chat, saved } = await withReviewOn(A);
    expect(editor.setReviewMode).toHaveBeenCalledWith('old a\n', 'new ñ 日本\n');
    await session.acceptReview();
    expect(host.files.get(A)!.text).toBe('new ñ 日本\n');
    expect(editor.exitReviewMode).toHaveBeenCalled();
    expect(editor.text).toBe('new ñ 日本\n');
    expect(session.getState()).toMatchObject({ review: null });
    expect(session.getState().dirty.size).toBe(0);
    expect(chat).toEqual([{ role: 'ai', text: '✅ Cambios en `a.ts` aprobados y guardados.' }]);
    expect(saved).toEqual([[A, 'new ñ 日本\n']]);
  });

  it('changes turned down one by one in the diff stay out of what is written', async () => {
    const { session, editor, host, saved } = await withReviewOn(A);
    editor.type('new ñ\n'); // the diff's own reject control took one change back
    session.markEdited();
    await session.acceptReview();
    expect(host.files.get(A)!.text).toBe('new ñ\n');
    expect(saved).toEqual([[A, 'new ñ\n']]);
    expect(session.getState().dirty.size).toBe(0);
  });

  it('a failed write keeps the review', async () => {
    const { session, host, chat, editor } = await withReviewOn(A);
    host.saveFileContent.mockRejectedValueOnce('sin permiso');
    await session.acceptReview();
    expect(session.getState().review).toMatchObject({ path: A, newCode: 'new ñ 日本\n' });
    expect(editor.exitReviewMode).not.toHaveBeenCalled();
    expect(chat).toEqual([]);
    expect(console.error).toHaveBeenCalled();
  });

  it('rejecting puts the original back into the editor', async () => {
    const { session, editor, chat } = await withReviewOn(A);
    session.rejectReview();
    expect(editor.exitReviewMode).toHaveBeenCalled();
    expect(editor.text).toBe('old a\n');
    expect(session.getState().review).toBeNull();
    expect(chat).toEqual([{ role: 'ai', text: '❌ Cambios en `a.ts` rechazados.' }]);
  });

  it('rejecting a review of a file that is not shown leaves the editor alone', async () => {
    const { session, editor, chat } = await withReviewOn(B);
    const calls = editorCalls(editor);
    session.rejectReview();
    expect(editorCalls(editor)).toBe(calls);
    expect(editor.text).toBe('old a\n');
    expect(session.getState().review).toBeNull();
    expect(chat).toEqual([{ role: 'ai', text: '❌ Cambios en `b.ts` rechazados.' }]);
  });

  it('opening the reviewed file shows the diff again; leaving it ends the diff view', async () => {
    const { session, editor } = await withReviewOn(B);
    expect(editor.setReviewMode).not.toHaveBeenCalled();
    await session.openFile(B);
    expect(editor.setReviewMode).toHaveBeenCalledWith('old b\n', 'new ñ 日本\n');
    await session.openFile(A);
    expect(editor.review).toBeNull();
    expect(editor.text).toBe('old a\n');
  });

  it('closing the reviewed tab drops the review', async () => {
    const { session, editor } = await withReviewOn(A);
    await session.closeTab(A);
    expect(editor.review).toBeNull();
    expect(session.getState()).toMatchObject({ review: null, activeFile: B });
    expect(editor.text).toBe('old b\n');
  });
});
