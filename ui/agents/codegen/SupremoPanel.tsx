// "Modo Supremo": the loop's settings, its telemetry console and its result.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { ModePageProps } from '../../workspace/screen/mode_page_types';
import { useProvider } from '../../workspace/screen/useProvider';
import { useWorkspaceOps } from '../../workspace/screen/workspace_ops';
import { baseName } from '../../workspace/session/texts';
import { codeCallbackFor } from './code_callback';
import { productLoopDeps } from './services';
import { verificationCommand } from './supremo_loop';
import { lineColour, startRun, supremoRun } from './supremo_run';
import { useCodegenTexts } from './texts';
import './codegen.css';

const FIXED_MODELS: [string, string][] = [
  ['qwen2.5-coder:7b', 'Qwen 2.5 Coder 7B (Ollama)'],
  ['deepseek-coder:6.7b', 'DeepSeek Coder 6.7B (Ollama)'],
  ['gemini-1.5-pro', 'Gemini 1.5 Pro (Cloud)'],
  ['claude-3-7-sonnet-20250219', 'Claude 3.7 Sonnet (Cloud)'],
];

const subscribeRun = (listener: () => void) => supremoRun.subscribe(listener);

export default function SupremoPanel({ narrow }: ModePageProps) {
  const t = useCodegenTexts();
  const ops = useWorkspaceOps();
  const project = useSyncExternalStore(ops.subscribeProject, ops.projectState);
  const run = useSyncExternalStore(subscribeRun, supremoRun.get);
  const { activeRecord } = useProvider();
  const activeFile = project.activeFile;
  const defaultModel = activeRecord.model || 'llama3.1';

  const [command, setCommand] = useState(() => (activeFile ? verificationCommand(activeFile) : 'npm test'));
  const [model, setModel] = useState(defaultModel);
  useEffect(() => {
    if (activeFile) setCommand(verificationCommand(activeFile));
  }, [activeFile]);
  useEffect(() => setModel(defaultModel), [defaultModel]);
  // The newest checkpoint stays in view as the console grows.
  const consoleRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = consoleRef.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [run.lines.length]);

  const models = useMemo(() => [[defaultModel, `${defaultModel}${t.defaultSuffix}`], ...FIXED_MODELS.filter(([id]) => id !== defaultModel)], [defaultModel, t]);
  const canStart = !run.running && run.objective.trim() !== '' && activeFile !== null;

  const start = () => {
    if (!canStart || !activeFile) return;
    const folder = activeFile.slice(0, Math.max(activeFile.lastIndexOf('/'), 0));
    void startRun(
      {
        objective: run.objective,
        initialModel: model,
        record: activeRecord,
        useDocker: run.useDocker,
        projectPath: project.projectPath || folder,
        command,
        targetPath: activeFile,
        onCodeGenerated: codeCallbackFor(
          {
            activeFile: () => ops.projectState().activeFile,
            isDirty: (path) => ops.projectState().dirty.has(path),
            review: () => ops.projectState().review,
            editorText: ops.editorText,
            proposeReview: ops.proposeReview,
            putCode: ops.putCode,
          },
          activeFile,
        ),
      },
      productLoopDeps,
      t.critical,
    );
  };

  return (
    <div className={`kcg-root${narrow ? ' kcg-narrow' : ''}`}>
      <header className="kcg-head">
        <h2>{t.supremoTitle}</h2>
        <p className="kcg-dim">{t.supremoIntro}</p>
      </header>
      <div className="kcg-columns">
        <section className="kcg-card" aria-label={t.config}>
          <h3>{t.config}</h3>
          {activeFile ? (
            <div className="kcg-target">
              <span className="kcg-label">{t.target}</span> <strong>{baseName(activeFile)}</strong>
              <div className="kcg-path">{activeFile}</div>
            </div>
          ) : (
            <p className="kcg-warn">{t.noTarget}</p>
          )}
          <label className="kcg-field">
            <span className="kcg-label">{t.objective}</span>
            <textarea
              rows={5}
              value={run.objective}
              placeholder={t.objectivePlaceholder}
              disabled={run.running || !activeFile}
              onChange={(e) => supremoRun.set({ objective: e.target.value })}
              onKeyDown={(e) => {
                if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
                  e.preventDefault();
                  start();
                }
              }}
            />
          </label>
          <label className="kcg-field">
            <span className="kcg-label">{t.command}</span>
            <input value={command} onChange={(e) => setCommand(e.target.value)} disabled={run.running} spellCheck={false} />
          </label>
          <label className="kcg-field">
            <span className="kcg-label">{t.model}</span>
            <select value={model} onChange={(e) => setModel(e.target.value)} disabled={run.running}>
              {models.map(([id, label]) => (
                <option key={id} value={id}>
                  {label}
                </option>
              ))}
            </select>
          </label>
          <label className="kcg-check">
            <input type="checkbox" checked={run.useDocker} disabled={run.running} onChange={(e) => supremoRun.set({ useDocker: e.target.checked })} />
            {t.docker}
          </label>
          <button type="button" className="kcg-start" disabled={!canStart} onClick={start}>
            {run.running ? t.running : t.start}
          </button>
        </section>
        <section className="kcg-card kcg-console-card" aria-label={t.console}>
          <h3>{t.console}</h3>
          <div className="kcg-console" role="log" aria-busy={run.running} ref={consoleRef}>
            {run.lines.length === 0 && !run.running ? (
              <span className="kcg-dim">{t.waiting}</span>
            ) : (
              run.lines.map((line, i) => (
                <div key={i} className="kcg-line" style={{ color: lineColour(line) }}>
                  {'> '}
                  {line}
                </div>
              ))
            )}
          </div>
          {run.result && (
            <div className={`kcg-result ${run.result.success ? 'kcg-ok' : 'kcg-fail'}`} role="status">
              {run.result.success ? (
                <>
                  <strong>{t.successTitle}</strong>
                  <p>{t.successText}</p>
                  <pre className="kcg-code">{run.result.finalCode}</pre>
                </>
              ) : (
                <>
                  <strong>{t.failedTitle}</strong>
                  <p>{run.result.error}</p>
                </>
              )}
            </div>
          )}
        </section>
      </div>
    </div>
  );
}
