import { describe, expect, it } from 'vitest';
import { checkFileName, offerCode, offerCodeAsNewFile, suggestedFileName, type OfferDeps } from './offer_code';

function fakeWorkspace(opts: { current?: { path: string; text: string | null } | null; files?: Record<string, string> }) {
  const files = new Map(Object.entries(opts.files ?? {}));
  const calls: string[] = [];
  const deps: OfferDeps = {
    currentFile: () => opts.current ?? null,
    projectPath: () => '/p/',
    readFile: async (path) => {
      const text = files.get(path);
      if (text === undefined) throw new Error(`Error leyendo ${path}`);
      return text;
    },
    fileExists: async (path) => files.has(path),
    createFile: async (path) => {
      calls.push(`create ${path}`);
      files.set(path, '');
    },
    refreshTree: async () => void calls.push('refresh'),
    openFile: async (path) => void calls.push(`open ${path}`),
    proposeReview: async (path, original, proposed) => void calls.push(`review ${path} ${JSON.stringify(original)} -> ${JSON.stringify(proposed)}`),
    showCode: () => void calls.push('code mode'),
  };
  return { deps, calls, files };
}

describe('offerCode', () => {
  it('reviews the code against the buffer with its unsaved edits, then shows the code mode', async () => {
    const ws = fakeWorkspace({ current: { path: '/p/a.ts', text: 'sin guardar' }, files: { '/p/a.ts': 'en disco' } });
    expect(await offerCode('nuevo()', ws.deps)).toBe('review');
    expect(ws.calls).toEqual(['review /p/a.ts "sin guardar" -> "nuevo()"', 'code mode']);
  });

  it('before the editor exists the file on disk is the original', async () => {
    const ws = fakeWorkspace({ current: { path: '/p/a.ts', text: null }, files: { '/p/a.ts': 'en disco' } });
    await offerCode('x', ws.deps);
    expect(ws.calls[0]).toBe('review /p/a.ts "en disco" -> "x"');
  });

  it('with no open file asks for a name and touches nothing', async () => {
    const ws = fakeWorkspace({ current: null });
    expect(await offerCode('x', ws.deps)).toBe('needs-name');
    expect(ws.calls).toEqual([]);
  });
});

describe('offerCodeAsNewFile', () => {
  it('a new name is created empty, opened and reviewed from nothing', async () => {
    const ws = fakeWorkspace({});
    expect(await offerCodeAsNewFile('x()', 'src/nuevo.ts', ws.deps)).toBe('/p/src/nuevo.ts');
    expect(ws.calls).toEqual(['create /p/src/nuevo.ts', 'refresh', 'open /p/src/nuevo.ts', 'review /p/src/nuevo.ts "" -> "x()"', 'code mode']);
  });

  it('an existing file is not emptied: it is reviewed against its text', async () => {
    const ws = fakeWorkspace({ files: { '/p/ya.ts': 'antes' } });
    await offerCodeAsNewFile('después', 'ya.ts', ws.deps);
    expect(ws.calls).toEqual(['open /p/ya.ts', 'review /p/ya.ts "antes" -> "después"', 'code mode']);
    expect(ws.files.get('/p/ya.ts')).toBe('antes');
  });
});

describe('file names', () => {
  it.each([
    ['enjambre.ts', { ok: true, relative: 'enjambre.ts' }],
    ['  src/./app.py ', { ok: true, relative: 'src/app.py' }],
    ['', { ok: false, reason: 'empty' }],
    ['src/', { ok: false, reason: 'empty' }],
    ['../fuera.ts', { ok: false, reason: 'outside' }],
    ['src/../../x', { ok: false, reason: 'outside' }],
    ['/etc/passwd', { ok: false, reason: 'outside' }],
    ['C:\\x.ts', { ok: false, reason: 'outside' }],
    ['a//b', { ok: false, reason: 'outside' }],
  ])('%j', (name, expected) => {
    expect(checkFileName(name)).toEqual(expected);
  });

  it.each([
    ['tsx', 'enjambre.tsx'],
    ['python', 'enjambre.py'],
    ['Dockerfile', 'Dockerfile'],
    ['', 'enjambre.txt'],
    ['brainfuck', 'enjambre.txt'],
  ])('a %j block is offered as %s', (language, name) => {
    expect(suggestedFileName(language)).toBe(name);
  });
});
