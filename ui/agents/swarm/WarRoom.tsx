// The "team" mode: recruit personas, give them one objective, watch the companion's swarm run.
import { useEffect, useMemo, useRef, useState } from 'react';
import { LoaderCircle, Rocket } from 'lucide-react';
import { commands, errorText } from '../../lib/bridge';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { HelpHint } from '../../workspace/screen/HelpHint';
import type { ModePageProps } from '../../workspace/screen/mode_page_types';
import { useWorkspaceOps } from '../../workspace/screen/workspace_ops';
import { codeBlocks, collectCode, hasCodeFence } from './code_blocks';
import { CodeBanner } from './CodeBanner';
import { offerCode, offerCodeAsNewFile, suggestedFileName, type OfferDeps } from './offer_code';
import { PersonaCard } from './PersonaCard';
import { PERSONAS, toggleSelection, type Persona } from './personas';
import { SwarmConsole } from './SwarmConsole';
import { SwarmGraph } from './SwarmGraph';
import { CONNECTING_ENTRY, runSwarm, type LogEntry } from './swarm_run';
import { useSwarmTexts } from './texts';
import './swarm.css';

export default function WarRoom({ narrow }: ModePageProps) {
  const { t } = useI18n();
  const texts = useSwarmTexts();
  const ops = useWorkspaceOps();
  const [selected, setSelected] = useState<Persona[]>([]);
  const [objective, setObjective] = useState('');
  const [running, setRunning] = useState(false);
  const [log, setLog] = useState<LogEntry[]>([]);
  const [askName, setAskName] = useState(false);
  const [offerError, setOfferError] = useState('');
  const abort = useRef<AbortController | null>(null);
  // Leaving the mode ends the run: its log would have nowhere to go.
  useEffect(() => () => abort.current?.abort(), []);

  const messages = useMemo(() => log.map((e) => e.msg), [log]);
  const canLaunch = selected.length > 0 && objective.trim() !== '' && !running;

  async function launch() {
    if (!canLaunch) return;
    const controller = new AbortController();
    abort.current = controller;
    setRunning(true);
    setAskName(false);
    setOfferError('');
    setLog([CONNECTING_ENTRY]);
    await runSwarm(objective, selected, (entries) => setLog((l) => [...l, ...entries]), controller.signal);
    if (!controller.signal.aborted) setRunning(false);
  }

  const offerDeps: OfferDeps = {
    currentFile: () => ops.currentFile(),
    projectPath: () => ops.projectPath(),
    readFile: (path) => commands.readFileContent(path),
    fileExists: (path) => commands.getFileStatus(path).then(() => true, () => false),
    createFile: (path) => commands.saveFileContent(path, '').then(() => undefined),
    refreshTree: () => ops.refreshTree(),
    openFile: (path) => ops.openFile(path),
    proposeReview: (path, original, proposed) => ops.proposeReview(path, original, proposed),
    showCode: () => ops.setMode('code'),
  };

  const fail = (err: unknown) => {
    console.error('Error copiando el código del enjambre:', err);
    setOfferError(texts.offerFailed.replace('{error}', errorText(err)));
  };

  async function copyCode() {
    const code = collectCode(messages);
    if (!code) return;
    setOfferError('');
    try {
      if ((await offerCode(code, offerDeps)) === 'needs-name') {
        if (!ops.projectPath()) return setOfferError(texts.noProject);
        setAskName(true);
      }
    } catch (err) {
      fail(err);
    }
  }

  async function copyToNamedFile(relative: string) {
    const code = collectCode(messages);
    if (!code) return;
    try {
      await offerCodeAsNewFile(code, relative, offerDeps);
      setAskName(false);
    } catch (err) {
      fail(err);
    }
  }

  return (
    <div className={`sw-room${narrow ? ' sw-room--narrow' : ''}`} data-testid="war-room">
      <aside className="sw-market">
        <h2>{t('swarm.marketTitle')}</h2>
        <p className="sw-dim">{t('swarm.marketDesc')}</p>
        <div className="sw-cards" role="group" aria-label={texts.rosterLabel}>
          {PERSONAS.map((p) => (
            <PersonaCard
              key={p.id}
              persona={p}
              selected={selected.some((s) => s.id === p.id)}
              activeLabel={texts.active}
              onToggle={() => setSelected((s) => toggleSelection(s, p))}
            />
          ))}
        </div>
      </aside>
      <section className="sw-main">
        <header className="sw-header">
          <h2>{t('swarm.warRoomTitle')}</h2>
          <span className="sw-status" data-testid="swarm-status" aria-live="polite">
            {running && <LoaderCircle size={14} className="sw-spin" aria-hidden="true" />}
            {running ? texts.running : texts.idle}
          </span>
        </header>
        <div className="sw-stage">
          {selected.length === 0 ? (
            <p className="sw-empty">{t('swarm.emptySwarm')}</p>
          ) : (
            <SwarmGraph personas={selected} running={running} label={t('swarm.orchestrator')} help={t('swarm.orchestratorHelp')} />
          )}
        </div>
        {hasCodeFence(messages) && (
          <CodeBanner
            texts={texts}
            askName={askName}
            suggestedName={suggestedFileName(codeBlocks(messages)[0]?.language ?? '')}
            error={offerError}
            onCopy={() => void copyCode()}
            onName={(relative) => void copyToNamedFile(relative)}
            onCancelName={() => setAskName(false)}
          />
        )}
        <SwarmConsole log={log} emptyText={texts.consoleEmpty} label={texts.consoleLabel} />
        <form
          className="sw-input"
          onSubmit={(e) => {
            e.preventDefault();
            void launch();
          }}
        >
          <input
            value={objective}
            onChange={(e) => setObjective(e.target.value)}
            placeholder={t('swarm.inputPlaceholder')}
            aria-label={texts.objectiveLabel}
            disabled={running || selected.length === 0}
          />
          <button type="submit" className="sw-btn sw-btn--launch" disabled={!canLaunch}>
            {running ? <LoaderCircle size={16} className="sw-spin" aria-hidden="true" /> : <Rocket size={16} aria-hidden="true" />}
            {t('swarm.launchBtn')}
          </button>
          <HelpHint text={t('swarm.launchBtnHelp', texts.launchHelp)} />
        </form>
      </section>
    </div>
  );
}
