import type { GitResult } from '../../lib/types';
import { commitAll, refreshGit, START_VIEW, type GitDeps, type GitView } from './git_panel_logic';

const ok = (stdout = ''): GitResult => ({ success: true, stdout, stderr: '', code: 0 });
const failed = (stderr: string, stdout = ''): GitResult => ({ success: false, stdout, stderr, code: 128 });
const NOT_A_REPO = 'fatal: not a git repository (or any of the parent directories): .git';

type Answer = GitResult | { reject: string };

// Answers each git call by its first argument; records every call and every busy flip.
function setup(answers: Record<string, Answer>, start: Partial<GitView> = {}, desktop = true) {
  let view: GitView = { ...START_VIEW, ...start };
  const calls: string[][] = [];
  const busy: boolean[] = [];
  const deps: GitDeps = {
    desktop,
    run: vi.fn(async (args: string[]) => {
      calls.push(args);
      const answer = answers[args[0]] ?? ok();
      if ('reject' in answer) throw answer.reject;
      return answer;
    }),
    update: (change) => {
      const next = change(view);
      if (next.busy !== view.busy) busy.push(next.busy);
      view = next;
    },
    warnWebOnly: vi.fn(),
  };
  return { deps, calls, busy, view: () => view };
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('refreshGit', () => {
  it.each([
    ['a named branch', ok('feature/x\n'), 'feature/x'],
    ['a detached head', ok(''), 'No branch'],
    ['a detached head with a bare newline', ok('\n'), 'No branch'],
  ])('shows %s', async (_, branchAnswer, branch) => {
    const t = setup({ branch: branchAnswer, status: ok(' M a.ts\n?? b.ts\n') }, { error: { kind: 'refresh', detail: 'old' } });

    await refreshGit('/p', t.deps);

    expect(t.calls).toEqual([['branch', '--show-current'], ['status', '-s']]);
    expect(t.view()).toMatchObject({ branch, changes: ' M a.ts\n?? b.ts\n', error: null, busy: false });
    expect(t.busy).toEqual([true, false]);
  });

  it.each<[string, Record<string, Answer>, string]>([
    ['outside a repository', { branch: failed(`${NOT_A_REPO}\n`) }, NOT_A_REPO],
    ['when status alone fails', { branch: ok('main\n'), status: failed('fatal: index file corrupt\n') }, 'fatal: index file corrupt'],
    ['when git cannot be started', { branch: { reject: 'No such file or directory (os error 2)' } }, 'No such file or directory (os error 2)'],
  ])('reports the failure %s and drops stale changes', async (_, answers, detail) => {
    const t = setup(answers, { changes: ' M stale.ts\n' });

    await refreshGit('/p', t.deps);

    expect(t.view()).toMatchObject({ changes: '', error: { kind: 'refresh', detail }, busy: false });
    expect(t.busy).toEqual([true, false]);
    expect(console.error).toHaveBeenCalledWith('Git error:', detail);
  });

  it('does nothing without a project', async () => {
    const t = setup({});
    await refreshGit('', t.deps);
    expect(t.calls).toEqual([]);
    expect(t.view()).toEqual(START_VIEW);
  });

  it('in web mode names the mode instead of a branch and asks git nothing', async () => {
    const t = setup({}, { changes: ' M a.ts\n' }, false);
    await refreshGit('/p', t.deps);
    expect(t.calls).toEqual([]);
    expect(t.view()).toMatchObject({ branch: 'Modo Web (Sin Git)', changes: '', busy: false });
  });
});

describe('commitAll', () => {
  const tricky = 'Fix "quoted" $HOME `whoami`\n\nsecond line; rm -rf ~';

  it.each([['simple message'], [tricky], ['  padded  ']])('adds, commits %j as one argument, then refreshes', async (message) => {
    const t = setup({ branch: ok('main\n'), status: ok('') }, { message, changes: ' M a.ts\n' });

    await commitAll('/p', message, t.deps);

    expect(t.calls).toEqual([
      ['add', '.'],
      ['commit', '-m', message],
      ['branch', '--show-current'],
      ['status', '-s'],
    ]);
    expect(t.view()).toMatchObject({ message: '', changes: '', error: null, busy: false });
    expect(t.busy.at(-1)).toBe(false);
  });

  it.each<[string, Record<string, Answer>, string]>([
    [
      'nothing to commit (told on stdout)',
      { commit: failed('', 'On branch main\nnothing to commit, working tree clean\n') },
      'On branch main\nnothing to commit, working tree clean',
    ],
    ['a failed add', { add: failed(`${NOT_A_REPO}\n`) }, NOT_A_REPO],
    ['a hook refusing the commit', { commit: failed('pre-commit: lint failed\n', 'ignored\n') }, 'pre-commit: lint failed'],
    ['git missing', { add: { reject: 'git: not found' } }, 'git: not found'],
  ])('reports %s and keeps the message', async (_, answers, detail) => {
    const t = setup(answers, { message: 'wip' });

    await commitAll('/p', 'wip', t.deps);

    expect(t.view()).toMatchObject({ message: 'wip', error: { kind: 'commit', detail }, busy: false });
    expect(t.busy).toEqual([true, false]);
    expect(t.calls.some((args) => args[0] === 'status')).toBe(false);
  });

  it('keeps text typed while the commit was running', async () => {
    const t = setup({});
    t.deps.update((v) => ({ ...v, message: 'first' }));
    const done = commitAll('/p', 'first', t.deps);
    t.deps.update((v) => ({ ...v, message: 'first and more' }));
    await done;
    expect(t.view().message).toBe('first and more');
  });

  it.each([[''], ['   '], ['\n\t']])('ignores a blank message %j', async (message) => {
    const t = setup({});
    await commitAll('/p', message, t.deps);
    expect(t.calls).toEqual([]);
    expect(t.busy).toEqual([]);
  });

  it('in web mode only warns', async () => {
    const t = setup({}, { message: 'wip' }, false);
    await commitAll('/p', 'wip', t.deps);
    expect(t.deps.warnWebOnly).toHaveBeenCalledOnce();
    expect(t.calls).toEqual([]);
    expect(t.view().message).toBe('wip');
  });
});
