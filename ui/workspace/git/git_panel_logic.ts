// Refresh and commit for the git panel, as plain functions over an injected git runner.
import { errorText } from '../../lib/bridge';
import type { GitResult } from '../../lib/types';

export type GitRun = (args: string[]) => Promise<GitResult>;

export interface GitError {
  /** A commit failure is shown with its own lead-in; a refresh failure as git said it. */
  kind: 'refresh' | 'commit';
  detail: string;
}

export interface GitView {
  branch: string;
  /** Raw `git status -s` output. */
  changes: string;
  message: string;
  busy: boolean;
  error: GitError | null;
}

export const START_VIEW: GitView = { branch: 'main', changes: '', message: '', busy: false, error: null };
export const NO_BRANCH = 'No branch';
export const WEB_BRANCH = 'Modo Web (Sin Git)';

export interface GitDeps {
  run: GitRun;
  desktop: boolean;
  update: (change: (view: GitView) => GitView) => void;
  warnWebOnly: () => void;
}

function patch(deps: GitDeps, values: Partial<GitView>): void {
  deps.update((view) => ({ ...view, ...values }));
}

function failureText(result: GitResult, args: string[]): string {
  return result.stderr.trim() || result.stdout.trim() || `git ${args[0]}: ${result.code ?? '?'}`;
}

class GitFailure extends Error {}

async function runChecked(run: GitRun, args: string[]): Promise<GitResult> {
  let result: GitResult;
  try {
    result = await run(args);
  } catch (err) {
    throw new GitFailure(errorText(err));
  }
  if (!result.success) throw new GitFailure(failureText(result, args));
  return result;
}

export async function refreshGit(projectPath: string, deps: GitDeps): Promise<void> {
  if (!projectPath) return;
  if (!deps.desktop) {
    patch(deps, { branch: WEB_BRANCH, changes: '' });
    return;
  }
  patch(deps, { busy: true });
  try {
    const branch = await runChecked(deps.run, ['branch', '--show-current']);
    patch(deps, { branch: branch.stdout.trim() || NO_BRANCH });
    const status = await runChecked(deps.run, ['status', '-s']);
    patch(deps, { changes: status.stdout, error: null });
  } catch (err) {
    const detail = err instanceof GitFailure ? err.message : errorText(err);
    console.error('Git error:', detail);
    patch(deps, { changes: '', error: { kind: 'refresh', detail } });
  } finally {
    patch(deps, { busy: false });
  }
}

/** Stages everything and commits it with the message exactly as typed. */
export async function commitAll(projectPath: string, message: string, deps: GitDeps): Promise<void> {
  if (message.trim() === '') return;
  if (!deps.desktop) {
    deps.warnWebOnly();
    return;
  }
  patch(deps, { busy: true });
  try {
    await runChecked(deps.run, ['add', '.']);
    await runChecked(deps.run, ['commit', '-m', message]);
  } catch (err) {
    const detail = err instanceof GitFailure ? err.message : errorText(err);
    console.error('Git error:', detail);
    patch(deps, { busy: false, error: { kind: 'commit', detail } });
    return;
  }
  // Anything typed while the commit ran stays in the field.
  deps.update((view) => (view.message === message ? { ...view, message: '' } : view));
  await refreshGit(projectPath, deps);
  patch(deps, { busy: false });
}
