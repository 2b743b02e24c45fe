import { useState } from 'react';
import { ChevronDown, ChevronRight, Pause, Play, Trash } from 'lucide-react';
import type { Language } from '../../shell/i18n/translations';
import { describeCron, formatInZone } from './cron_text';
import { nextRunOf } from './next_run';
import type { RunsView } from './panel_state';
import { RunsList } from './RunsList';
import type { TaskRecord } from './tasks';
import type { useEmployeeTexts } from './texts';

type Texts = ReturnType<typeof useEmployeeTexts>;

// The card's head is a button: it takes the focus, and Enter or Space opens or closes the latest runs.
export function TaskCard({
  task,
  runs,
  language,
  texts,
  onToggle,
  onDelete,
}: {
  task: TaskRecord;
  runs: RunsView | undefined;
  language: Language;
  texts: Texts;
  onToggle(): void;
  onDelete(): void;
}) {
  const [open, setOpen] = useState(false);
  const active = task.status === 'active';
  const next = nextRunOf(task, Date.now());
  const zone = next.timeZone;
  const words = describeCron(task.cronExpression, language);
  return (
    <article className={`em-card${active ? ' em-card--active' : ''}`} aria-label={task.name} data-testid="task-card">
      <button type="button" className="em-card__head" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <h3>{task.name}</h3>
        <span className={`em-badge em-badge--${active ? 'active' : 'paused'}`}>{task.status.toUpperCase()}</span>
      </button>
      <p className="em-card__desc">{task.description}</p>
      <p className="em-card__line">
        {texts.cron}
        <code>{task.cronExpression}</code>
        {words && <span className="em-dim" data-testid="cron-words"> — {words}</span>}
      </p>
      <p className="em-card__line">
        {texts.agent}
        {task.agentType}
      </p>
      <p className="em-card__line" data-testid="next-run">
        {texts.nextRun}
        {next.at ? formatInZone(next.at, zone, language) : active ? '—' : texts.paused}
        <span className="em-dim"> ({(next.fromService ? texts.zone : texts.localZone).replace('{zone}', zone)})</span>
      </p>
      <div className="em-card__actions">
        <button type="button" className="em-btn" title={active ? texts.pauseTitle : texts.resumeTitle} onClick={onToggle}>
          {active ? <Pause size={14} aria-hidden="true" /> : <Play size={14} aria-hidden="true" />}
          {active ? texts.pause : texts.resume}
        </button>
        <button type="button" className="em-btn em-btn--danger" title={texts.deleteTitle} aria-label={texts.deleteTitle} onClick={onDelete}>
          <Trash size={14} aria-hidden="true" />
        </button>
        <button type="button" className="em-btn em-btn--ghost" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          {open ? <ChevronDown size={14} aria-hidden="true" /> : <ChevronRight size={14} aria-hidden="true" />}
          {texts.runs}
          {runs && runs.runs.length > 0 && ` (${runs.runs.length})`}
        </button>
      </div>
      {open && <RunsList view={runs} timeZone={zone} language={language} texts={texts} />}
    </article>
  );
}
