// The "git" tab of the bottom panel: branch, changed files, and a commit of everything.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { GitBranch, RefreshCw } from 'lucide-react';
import { commands, isDesktop } from '../../lib/bridge';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { commitAll, refreshGit, START_VIEW, WEB_BRANCH, type GitDeps, type GitRun, type GitView } from './git_panel_logic';
import { parseChanges } from './git_status';
import { GIT_TEXTS } from './git_texts';
import './git.css';

export interface GitPanelProps {
  projectPath: string;
  /** Runs git in the project; tests pass a fake. */
  run?: GitRun;
}

export function GitPanel({ projectPath, run }: GitPanelProps) {
  const { language } = useI18n();
  const text = GIT_TEXTS[language];
  const [view, setView] = useState<GitView>(START_VIEW);
  // Bumped when the project changes or the panel goes away, so late answers are dropped.
  const generation = useRef(0);

  const deps = useCallback((): GitDeps => {
    const mine = generation.current;
    return {
      run: run ?? ((args) => commands.runGitCommand(projectPath, args)),
      desktop: isDesktop(),
      update: (change) => {
        if (generation.current === mine) setView(change);
      },
      warnWebOnly: () => window.alert(text.webOnly),
    };
  }, [projectPath, run, text]);

  useEffect(() => {
    void refreshGit(projectPath, deps());
    return () => {
      generation.current += 1;
    };
    // Only a new project asks git again on its own.
  }, [projectPath]);

  const entries = useMemo(() => parseChanges(view.changes), [view.changes]);
  const blank = view.message.trim() === '';

  const commit = () => {
    if (!view.busy) void commitAll(projectPath, view.message, deps());
  };
  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key !== 'Enter' || e.shiftKey || e.nativeEvent.isComposing) return;
    e.preventDefault();
    commit();
  };

  const error = view.error && (view.error.kind === 'commit' ? text.commitFailed + view.error.detail : view.error.detail);

  return (
    <section className="kelt-git">
      <header className="kelt-git-header">
        <GitBranch size={14} className="kelt-git-branch-icon" aria-hidden />
        <span className="kelt-git-branch" data-testid="git-branch">
          {view.branch === WEB_BRANCH ? text.webBranch : view.branch}
        </span>
        <button
          type="button"
          className="kelt-git-icon-btn"
          title={text.refresh}
          aria-label={text.refresh}
          disabled={view.busy}
          onClick={() => void refreshGit(projectPath, deps())}
        >
          <RefreshCw size={13} className={view.busy ? 'kelt-git-spin' : undefined} aria-hidden />
        </button>
      </header>

      <div className="kelt-git-body">
        <h3 className="kelt-git-title">{text.changes(entries.length)}</h3>
        {entries.length === 0 ? (
          <p className="kelt-git-empty">{text.noChanges}</p>
        ) : (
          <ul className="kelt-git-list">
            {entries.map((entry, index) => (
              <li key={`${index}:${entry.code}:${entry.file}`} className="kelt-git-change" data-testid="git-change">
                <span
                  className="kelt-git-badge"
                  data-status={entry.badge}
                  title={entry.kind ? text.kinds[entry.kind] : entry.code}
                  style={{ color: entry.color }}
                >
                  {entry.badge}
                </span>
                <span className="kelt-git-file">{entry.display}</span>
              </li>
            ))}
          </ul>
        )}
        {error && (
          <p className="kelt-git-error" role="alert" data-testid="git-error">
            {error}
          </p>
        )}
      </div>

      <footer className="kelt-git-footer">
        <textarea
          className="kelt-git-message"
          rows={2}
          value={view.message}
          placeholder={text.messagePlaceholder}
          aria-label={text.messageLabel}
          onChange={(e) => {
            const message = e.target.value;
            setView((v) => ({ ...v, message }));
          }}
          onKeyDown={onKeyDown}
        />
        <button
          type="button"
          className="kelt-git-commit"
          title={text.commit}
          disabled={view.busy || blank}
          onClick={commit}
        >
          {text.commit}
        </button>
      </footer>
    </section>
  );
}
