import { editorCalls, setupSession } from './test_doubles';

const A = '/p/a.ts';
const B = '/p/b.py';
const C = '/p/c.md';

function withFiles() {
  return setupSession({ files: { [A]: 'let a = 1;\n', [B]: 'print("b")\n', [C]: '# c\n' } });
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('opening files and keeping unsaved edits', () => {
  it('loads the text, language and status, and adds one tab', async () => {
    const { session, editor } = withFiles();
    await session.openFile(B);
    await session.openFile(B);
    expect(editor.text).toBe('print("b")\n');
    expect(editor.setLanguage).toHaveBeenLastCalledWith('python');
    const s = session.getState();
    expect(s.activeFile).toBe(B);
    expect(s.cursor).toEqual({ line: 1, col: 1, lang: 'Python' });
    expect(s.tabs).toEqual([{ name: 'b.py', path: B, lang: 'Python' }]);
  });

  it('switching tabs keeps the edits of a dirty tab without reading the disk again', async () => {
    const { session, editor, host } = withFiles();
    await session.openFile(A);
    editor.type('let a = 2;\n');
    session.markEdited();
    await session.openFile(B);
    expect(editor.text).toBe('print("b")\n');

    host.readFileContent.mockClear();
    await session.openFile(A);
    expect(host.readFileContent).not.toHaveBeenCalled();
    expect(editor.text).toBe('let a = 2;\n');
    expect(session.getState().dirty.has(A)).toBe(true);
  });

  it('a clean tab is read from disk again when opened', async () => {
    const { session, editor, host } = withFiles();
    await session.openFile(A);
    await session.openFile(B);
    host.touch(A, 'let a = 3;\n');
    await session.openFile(A);
    expect(editor.text).toBe('let a = 3;\n');
  });

  it('clicking the shown dirty file keeps its edits', async () => {
    const { session, editor } = withFiles();
    await session.openFile(A);
    editor.type('edited');
    session.markEdited();
    await session.openFile(A);
    expect(editor.text).toBe('edited');
  });
});

describe('file guard', () => {
  const big = 6 * 1024 * 1024;
  it.each([
    ['/p/huge.log', { text: 'x', mtime: 1, size: big }, 'too-large', 'El archivo pesa 6.0 MB: es demasiado grande para el editor (máximo 5 MB).'],
    ['/p/foto.JPEG', { text: 'x', mtime: 1 }, 'image', 'El anotador de imágenes llegará en una versión posterior.'],
    ['/p/data.bin', { text: 'ab\u0000cd', mtime: 1 }, 'binary', 'Este archivo es binario y no se puede editar aquí.'],
    ['/p/latin1.txt', { text: '', mtime: 1, readError: 'stream did not contain valid UTF-8' }, 'not-utf8', 'Este archivo no es texto UTF-8 y no se puede editar aquí.'],
    ['/p/fifo', { text: '', mtime: 1, isFile: false }, 'unreadable', expect.any(String)],
  ])('%s is shown as a %s notice, not in the editor', async (path, file, kind, message) => {
    const { session, host, editor } = withFiles();
    host.files.set(path, file);
    await session.openFile(path);
    const s = session.getState();
    expect(s.fileNotice).toEqual({ path, kind, message });
    expect(s.activeFile).toBe(path);
    expect(s.tabs.map((t) => t.path)).toEqual([path]);
    expect(editorCalls(editor)).toBe(0);

    session.markEdited();
    expect(await session.save()).toBe(false);
    expect(session.getState().dirty.size).toBe(0);
    expect(host.saveFileContent).not.toHaveBeenCalled();
  });

  it('any other read failure changes nothing', async () => {
    const { session, host, editor } = withFiles();
    await session.openFile(A);
    const before = session.getState();
    const calls = editorCalls(editor);
    host.files.set('/p/locked.ts', { text: '', mtime: 1, readError: 'Permission denied' });
    await session.openFile('/p/locked.ts');
    await session.openFile('/p/nowhere.ts');
    expect(session.getState()).toBe(before);
    expect(editorCalls(editor)).toBe(calls);
    expect(console.error).toHaveBeenCalled();
  });
});

describe('closing tabs', () => {
  it('closing the active tab among three shows the rightmost remaining; the last one empties the editor', async () => {
    const { session, editor } = withFiles();
    for (const p of [A, B, C]) await session.openFile(p);
    await session.openFile(B);
    await session.closeTab(B);
    expect(session.getState().activeFile).toBe(C);
    expect(editor.text).toBe('# c\n');
    await session.closeTab(A);
    await session.closeTab(C);
    expect(session.getState()).toMatchObject({ activeFile: null, tabs: [] });
    expect(editor.text).toBe('');
  });

  it.each([
    ['save', false, 'ñandú — 日本\n'],
    ['discard', false, 'let a = 1;\n'],
    ['cancel', true, 'let a = 1;\n'],
  ] as const)('a dirty tab asks first; %s', async (choice, stays, onDisk) => {
    const { session, editor, host, saved } = withFiles();
    await session.openFile(A);
    editor.type('ñandú — 日本\n');
    session.markEdited();
    await session.openFile(B); // the dirty tab is not the shown one: its text comes from memory
    await session.closeTab(A);
    expect(session.getState().unsavedPrompt).toEqual({ paths: [A], action: 'close-tab' });
    await session.resolveUnsavedPrompt(choice);
    const s = session.getState();
    expect(s.tabs.some((t) => t.path === A)).toBe(stays);
    expect(s.dirty.has(A)).toBe(stays);
    expect(host.files.get(A)!.text).toBe(onDisk);
    expect(saved).toEqual(choice === 'save' ? [[A, 'ñandú — 日本\n']] : []);
    expect(s.activeFile).toBe(B);
  });
});

describe('saving and changes made on disk', () => {
  it('saves the editor text and marks the file clean', async () => {
    const { session, editor, host, saved } = withFiles();
    await session.openFile(A);
    editor.type('ñandú — 日本');
    session.markEdited();
    expect(await session.save()).toBe(true);
    expect(host.files.get(A)!.text).toBe('ñandú — 日本');
    expect(session.getState().dirty.size).toBe(0);
    expect(saved).toEqual([[A, 'ñandú — 日本']]);
    // Our own write is not a change made elsewhere.
    editor.type('again');
    expect(await session.save()).toBe(true);
  });

  it('a failed write keeps the file dirty', async () => {
    const { session, editor, host } = withFiles();
    await session.openFile(A);
    editor.type('x');
    session.markEdited();
    host.saveFileContent.mockRejectedValueOnce('disco lleno');
    expect(await session.save()).toBe(false);
    expect(session.getState().dirty.has(A)).toBe(true);
  });

  async function conflicted() {
    const ctx = withFiles();
    await ctx.session.openFile(A);
    ctx.editor.type('mine');
    ctx.session.markEdited();
    ctx.host.touch(A, 'theirs');
    return ctx;
  }

  it('save does not overwrite a file changed on disk', async () => {
    const { session, host } = await conflicted();
    expect(await session.save()).toBe(false);
    expect(host.saveFileContent).not.toHaveBeenCalled();
    expect(session.getState().diskConflict).toEqual({ path: A });
  });

  it.each([
    ['reload', 'theirs', false],
    ['keep', 'mine', true],
  ] as const)('resolving the conflict with %s', async (choice, shown, stillDirty) => {
    const { session, editor, host } = await conflicted();
    await session.checkDisk();
    expect(session.getState().diskConflict).toEqual({ path: A });
    await session.resolveDiskConflict(choice);
    expect(session.getState().diskConflict).toBeNull();
    expect(editor.text).toBe(shown);
    expect(session.getState().dirty.has(A)).toBe(stillDirty);
    // After the choice a save writes what is shown, without a new conflict.
    expect(await session.save()).toBe(true);
    expect(host.files.get(A)!.text).toBe(shown);
  });

  it('checkDisk reloads the shown clean file and survives a deleted tab', async () => {
    const { session, editor, host } = withFiles();
    await session.openFile(B);
    await session.openFile(A);
    host.touch(A, 'let a = 9;\n');
    host.files.delete(B);
    await session.checkDisk();
    expect(editor.text).toBe('let a = 9;\n');
    expect(session.getState().tabs).toHaveLength(2);
    expect(session.getState().diskConflict).toBeNull();
  });
});

describe('editor status and helpers', () => {
  it('setLanguage updates the editor, the status and the active tab', async () => {
    const { session, editor } = withFiles();
    await session.openFile(C);
    session.setLanguage('python', 'Python');
    session.setCursor(4, 7);
    expect(editor.setLanguage).toHaveBeenLastCalledWith('python');
    expect(session.getState().cursor).toEqual({ line: 4, col: 7, lang: 'Python' });
    expect(session.getState().tabs[0].lang).toBe('Python');
  });

  it('applyCode puts the text in the editor and marks the active file', async () => {
    const { session, editor, onApplyCode } = withFiles();
    await session.openFile(A);
    session.applyCode('nuevo');
    expect(editor.text).toBe('nuevo');
    expect(session.getState().dirty.has(A)).toBe(true);
    expect(onApplyCode).toHaveBeenCalledTimes(1);
  });

  it.each([
    [{ start: 4, end: 4 }, 'let INSERTEDa = 1;\n'],
    [{ start: 4, end: 5 }, 'let INSERTED = 1;\n'],
  ])('insertCode at %j keeps the rest of the file', async (offsets, expected) => {
    const { session, editor, onApplyCode } = withFiles();
    await session.openFile(A);
    editor.getSelectionOffsets.mockReturnValue(offsets);
    session.insertCode('INSERTED');
    expect(editor.text).toBe(expected);
    expect(session.getState().dirty.has(A)).toBe(true);
    expect(onApplyCode).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['', null],
    ['a = 1', { fileName: 'a.ts', text: 'a = 1' }],
  ])('selectionForChat with selection %j', async (selection, expected) => {
    const { session, editor } = withFiles();
    await session.openFile(A);
    editor.selection = selection;
    expect(session.selectionForChat()).toEqual(expected);
  });
});
