// Terminal, Git and Code Health under the editor. The terminal's state lives in the workspace, so
// switching tabs never loses a running command.
import { Activity, GitBranch, SquareTerminal, type LucideIcon } from 'lucide-react';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { CodeHealthPanel } from '../../assistant/code_health/CodeHealthPanel';
import { GitPanel } from '../git/GitPanel';
import { TerminalPanel } from '../terminal/TerminalPanel';
import type { TerminalSession } from '../terminal/terminal_session';
import type { CodeHealthSlot } from './code_health_slot';
import { HelpHint } from './HelpHint';
import { useScreen, type BottomTab, type ScreenStore } from './screen_store';
import { useTexts } from './texts';

const TABS: { id: BottomTab; label: string; name: string; icon: LucideIcon }[] = [
  { id: 'terminal', label: ' Terminal', name: 'Terminal', icon: SquareTerminal },
  { id: 'git', label: ' Git', name: 'Git', icon: GitBranch },
  { id: 'health', label: ' Code Health', name: 'Code Health', icon: Activity },
];

interface BottomPanelProps {
  store: ScreenStore;
  narrow: boolean;
  projectPath: string;
  terminal: TerminalSession;
  activeFile: string | null;
  codeHealth: CodeHealthSlot;
}

export function BottomPanel({ store, narrow, projectPath, terminal, activeFile, codeHealth }: BottomPanelProps) {
  const { t } = useI18n();
  const text = useTexts();
  const bottom = useScreen(store, (s) => s.bottom);
  const current = TABS.find((tab) => tab.id === bottom.tab) ?? TABS[0];

  const help = (tab: BottomTab): string | null => {
    if (tab === 'terminal') return bottom.tab === 'terminal' ? t('editor.terminalHelp') : null;
    if (tab === 'git') return t('editor.gitHelp');
    return null;
  };

  return (
    <section
      className={`kw-bottom${narrow ? ' kw-bottom-narrow' : ''}`}
      data-testid="bottom-panel"
      style={{ height: narrow ? '50vh' : bottom.height }}
    >
      <div className="kw-bottom-tabs">
        <div role="tablist" aria-label={text.bottomTabsLabel} className="kw-tablist">
          {TABS.map(({ id, label, icon: Icon }) => {
            const hint = help(id);
            return (
              <span key={id} className="kw-bottom-tab-wrap">
                <button
                  type="button"
                  role="tab"
                  aria-selected={bottom.tab === id}
                  className={`kw-bottom-tab${bottom.tab === id ? ' kw-bottom-tab-active' : ''}`}
                  onClick={() => store.update((s) => ({ ...s, bottom: { ...s.bottom, tab: id } }))}
                >
                  <Icon size={13} aria-hidden />
                  {label}
                </button>
                {hint && <HelpHint text={hint} />}
              </span>
            );
          })}
        </div>
        <button
          type="button"
          className="kw-icon-btn"
          title={text.closePanel}
          onClick={() => store.update((s) => ({ ...s, bottom: { ...s.bottom, shown: false } }))}
        >
          ✕
        </button>
      </div>
      <div className="kw-bottom-body" role="tabpanel">
        {current.id === 'terminal' && <TerminalPanel session={terminal} projectPath={projectPath} />}
        {current.id === 'git' && <GitPanel projectPath={projectPath} />}
        {current.id === 'health' && <CodeHealthPanel activeFile={activeFile} {...codeHealth} />}
      </div>
    </section>
  );
}
