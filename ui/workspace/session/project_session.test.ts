import { dirNode, fileNode, setupSession } from './test_doubles';

const APP = '/p/app';
const OTHER = '/p/other';
const trees = {
  [APP]: [dirNode(`${APP}/src`, [fileNode(`${APP}/src/a.ts`)]), fileNode(`${APP}/README.md`)],
  [OTHER]: [dirNode(`${OTHER}/lib`, []), dirNode(`${OTHER}/docs`, [])],
  '/home/ana/QuillfenCode': [dirNode('/home/ana/QuillfenCode/notes', [])],
};
const files = { [`${APP}/src/a.ts`]: 'const a = 1;\n', [`${APP}/README.md`]: '# app\n' };

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('default project', () => {
  it('opens ~/QuillfenCode quietly when it exists', async () => {
    const { session, opened } = setupSession({ trees, home: '/home/ana/' });
    await session.startDefaultProject();
    const s = session.getState();
    expect(s.projectPath).toBe('/home/ana/QuillfenCode');
    expect([...s.expanded]).toEqual(['/home/ana/QuillfenCode']);
    expect(s.defaultProjectMissing).toBe(false);
    expect(opened).toEqual([
      expect.objectContaining({ path: '/home/ana/QuillfenCode', name: 'QuillfenCode', topFolders: ['notes'], quiet: true }),
    ]);
  });

  it('leaves the explorer empty and flags the missing folder', async () => {
    const { session, opened } = setupSession({ trees: {}, home: '/home/ana' });
    await session.startDefaultProject();
    const s = session.getState();
    expect(s).toMatchObject({ projectPath: '', tree: [], defaultProjectMissing: true });
    expect(opened).toEqual([]);
    expect(console.error).toHaveBeenCalledWith('Error cargando proyecto:', expect.anything());
  });
});

describe('openProject', () => {
  it('a failed tree read leaves the session exactly as it was', async () => {
    const { session } = setupSession({ trees, files });
    await session.openProject(APP, false);
    const before = session.getState();
    await session.openProject('/p/missing', false);
    expect(session.getState()).toBe(before);
    expect(console.error).toHaveBeenCalledWith('Error cargando proyecto:', expect.anything());
  });

  it('a failed index keeps the new tree and does not announce the project', async () => {
    const { session, host, opened } = setupSession({ trees, files });
    host.indexProject.mockRejectedValueOnce('index roto');
    await session.openProject(OTHER, false);
    expect(session.getState()).toMatchObject({ projectPath: OTHER, tree: trees[OTHER], summary: null });
    expect(opened).toEqual([]);
  });

  it('announces name, top folders and summary', async () => {
    const { session, opened } = setupSession({ trees, files });
    await session.openProject(OTHER, false);
    expect(opened).toEqual([
      { path: OTHER, name: 'other', summary: session.getState().summary, topFolders: ['lib', 'docs'], quiet: false },
    ]);
  });

  it('reopening the same project keeps tabs, expanded folders and filter; refreshTree reads it again', async () => {
    const own = { ...trees };
    const { session, host } = setupSession({ trees: own, files });
    await session.openProject(APP, true);
    await session.openFile(`${APP}/src/a.ts`);
    session.toggleFolder(`${APP}/src`);
    session.setFilter('a');
    own[APP] = [...trees[APP], fileNode(`${APP}/new.ts`)];
    await session.openProject(APP, true);
    const s = session.getState();
    expect(s.tabs.map((t) => t.path)).toEqual([`${APP}/src/a.ts`]);
    expect([...s.expanded].sort()).toEqual([APP, `${APP}/src`]);
    expect(s.filter).toBe('a');
    expect(session.allFilePaths()).toEqual([`${APP}/src/a.ts`, `${APP}/README.md`, `${APP}/new.ts`]);

    host.getDirectoryTree.mockClear();
    await session.refreshTree();
    expect(host.getDirectoryTree).toHaveBeenCalledWith(APP);
  });
});

describe('switching and closing projects with unsaved edits', () => {
  async function dirtyApp() {
    const ctx = setupSession({ trees, files });
    await ctx.session.openProject(APP, false);
    await ctx.session.openFile(`${APP}/src/a.ts`);
    ctx.editor.type('const a = 2; // ñandú\n');
    ctx.session.markEdited();
    ctx.host.chooseFolder.mockResolvedValue(OTHER);
    return ctx;
  }

  it.each([
    ['cancel', APP, 1, 'const a = 1;\n'],
    ['discard', OTHER, 0, 'const a = 1;\n'],
    ['save', OTHER, 0, 'const a = 2; // ñandú\n'],
  ] as const)('openFolder asks first; %s', async (choice, project, tabCount, onDisk) => {
    const { session, host, editor } = await dirtyApp();
    await session.openFolder();
    expect(session.getState().unsavedPrompt).toEqual({ paths: [`${APP}/src/a.ts`], action: 'switch-project' });
    expect(session.getState().projectPath).toBe(APP);

    await session.resolveUnsavedPrompt(choice);
    const s = session.getState();
    expect(s.unsavedPrompt).toBeNull();
    expect(s.projectPath).toBe(project);
    expect(s.tabs).toHaveLength(tabCount);
    expect(host.files.get(`${APP}/src/a.ts`)!.text).toBe(onDisk);
    if (choice === 'cancel') {
      expect(s.dirty.has(`${APP}/src/a.ts`)).toBe(true);
      expect(editor.text).toBe('const a = 2; // ñandú\n');
    } else {
      expect(s.dirty.size).toBe(0);
      expect(s.activeFile).toBeNull();
    }
  });

  it('closeProject asks, clears the explorer, keeps the tabs and tells the chat', async () => {
    const { session, host, chat } = setupSession({ trees, files });
    await session.openProject(APP, false);
    await session.openFile(`${APP}/README.md`);
    await session.closeProject();
    expect(host.confirm).toHaveBeenCalledWith('¿Quitar la carpeta "app" del explorador?');
    const s = session.getState();
    expect(s).toMatchObject({ projectPath: '', tree: [], activeFile: `${APP}/README.md` });
    expect(s.expanded.size).toBe(0);
    expect(s.tabs).toHaveLength(1);
    expect(chat).toEqual([{ role: 'ai', text: '🗂️ Carpeta **app** cerrada. Abre otro proyecto cuando quieras.' }]);
  });

  it('closeProject does nothing when the question is declined', async () => {
    const { session, host, chat } = setupSession({ trees, files });
    await session.openProject(APP, false);
    host.confirm.mockResolvedValueOnce(false);
    await session.closeProject();
    expect(session.getState().projectPath).toBe(APP);
    expect(chat).toEqual([]);
  });

  it('closeProject with unsaved edits waits for the choice', async () => {
    const { session, chat } = await dirtyApp();
    await session.closeProject();
    expect(session.getState().unsavedPrompt?.action).toBe('close-project');
    await session.resolveUnsavedPrompt('cancel');
    expect(session.getState().projectPath).toBe(APP);
    expect(chat).toEqual([]);
  });
});
