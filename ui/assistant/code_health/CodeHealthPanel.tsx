// The "Code Health" tab of the bottom panel: a review of the active file by the active model, a
// health score and the issues found, each of which can be handed to the chat agent.
import { useSyncExternalStore, type CSSProperties } from 'react';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { BAND_COLOURS, bandOf, SEVERITY_LOOK, type HealthIssue } from './analysis';
import type { CodeHealth } from './code_health_store';
import { HEALTH_TEXTS, type HealthTexts } from './texts';
import './code_health.css';

export interface CodeHealthPanelProps {
  health: CodeHealth;
  activeFile: string | null;
  getContent: () => string;
  onAutoFix: (issue: HealthIssue) => void;
}

export function CodeHealthPanel({ health, activeFile, getContent, onAutoFix }: CodeHealthPanelProps) {
  const { language } = useI18n();
  const text = HEALTH_TEXTS[language];
  const state = useSyncExternalStore(health.store.subscribe, health.store.get);
  const { score, issues, running, fileName } = state;
  const band = running ? 'none' : bandOf(score);
  const colour = BAND_COLOURS[band];

  return (
    <section className="kh-panel" data-testid="code-health">
      <header className="kh-header">
        <span aria-hidden>🩺</span>
        <span className="kh-title">Code Health</span>
        {fileName && <span className="kh-file">{fileName}</span>}
        <button
          type="button"
          className="kh-analyse"
          disabled={running || !activeFile}
          onClick={() => void health.analyse(activeFile, getContent())}
        >
          {running ? text.analysing : text.analyse}
        </button>
      </header>
      <div className="kh-body">
        {(running || score !== null) && (
          <div className="kh-score" data-band={band} aria-label={text.scoreLabel}>
            <div className="kh-score-value" style={{ color: colour }}>
              {running ? '...' : score}
            </div>
            <div className="kh-score-word" style={{ color: colour }}>
              {running ? text.processing : text.bands[band]}
            </div>
            <div className="kh-bar">
              <div className="kh-bar-fill" style={{ width: `${running ? 0 : (score ?? 0)}%`, background: colour }} />
            </div>
          </div>
        )}
        <div className="kh-issues">
          {issues.length === 0 && !running && score === null && (
            <div className="kh-empty">
              <div className="kh-empty-icon" aria-hidden>🩻</div>
              <div>{text.emptyLead}</div>
              <div>{text.emptyTail}</div>
            </div>
          )}
          {issues.length === 0 && !running && score !== null && <div className="kh-clean">{text.noProblems}</div>}
          {issues.length > 0 && (
            <ul className="kh-list">
              {issues.map((issue, i) => (
                <IssueCard key={i} issue={issue} text={text} onAutoFix={onAutoFix} />
              ))}
            </ul>
          )}
        </div>
      </div>
    </section>
  );
}

function IssueCard({ issue, text, onAutoFix }: { issue: HealthIssue; text: HealthTexts; onAutoFix: (issue: HealthIssue) => void }) {
  const look = SEVERITY_LOOK[issue.severity];
  return (
    <li className="kh-card" data-severity={issue.severity} style={{ '--kh-tint': look.colour } as CSSProperties}>
      <span className="kh-card-icon" aria-hidden>{look.icon}</span>
      <div className="kh-card-body">
        <div className="kh-card-message">
          {issue.line !== null && <span className="kh-card-line">{text.line(issue.line)}</span>}
          {issue.unreachable ? text.unreachable : issue.message}
        </div>
        {issue.fix && <div className="kh-card-fix">💡 {issue.fix}</div>}
      </div>
      {issue.fix && (
        <button type="button" className="kh-fix" onClick={() => onAutoFix(issue)}>
          {text.autoFix}
        </button>
      )}
    </li>
  );
}
