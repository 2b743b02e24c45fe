import type { Language } from '../../shell/i18n/translations';
import { formatInZone } from './cron_text';
import type { RunsView } from './panel_state';
import type { useEmployeeTexts } from './texts';

type Texts = ReturnType<typeof useEmployeeTexts>;

export function RunsList({ view, timeZone, language, texts }: { view: RunsView | undefined; timeZone: string; language: Language; texts: Texts }) {
  if (!view) return null;
  if (view.failed && view.runs.length === 0) return <p className="em-dim">{texts.runsFailed}</p>;
  if (view.runs.length === 0) return <p className="em-dim">{texts.noRuns}</p>;
  return (
    <ul className="em-runs">
      {view.runs.map((run) => (
        <li key={run._id} className={`em-run em-run--${run.status}`} data-testid="task-run">
          <details>
            <summary>
              <span className="em-run__status">{texts.statusNames[run.status] ?? run.status}</span>{' '}
              <span>{formatInZone(run.startedAt, timeZone, language)}</span>
              {run.finishedAt ? <span> → {formatInZone(run.finishedAt, timeZone, language)}</span> : <span> · {texts.running}</span>}
              {typeof run.tokensUsed === 'number' && <span> · {texts.tokens.replace('{n}', String(run.tokensUsed))}</span>}
              {run.catchUp && (
                <span className="em-run__catchup" title={texts.catchUpTitle}>
                  {texts.catchUp}
                </span>
              )}
            </summary>
            {run.error && <p className="em-run__error">{run.error}</p>}
            <pre className="em-run__output" aria-label={texts.output}>
              {run.output || texts.noOutput}
            </pre>
          </details>
        </li>
      ))}
    </ul>
  );
}
