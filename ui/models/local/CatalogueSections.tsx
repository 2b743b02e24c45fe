import { setupProvider } from '../../assistant/providers/setup_provider';
import type { ProviderState } from '../../assistant/providers/store';
import { cardState, CATALOGUE_SECTIONS, hardwareMark, SLOW_MARK, type CatalogueEntry } from './catalogue';
import type { Manager, ManagerState } from './manager';
import { useLocalTexts } from './texts';

interface Props {
  manager: Manager;
  state: ManagerState;
  provider: ProviderState;
}

export function CatalogueSections({ manager, state, provider }: Props) {
  const installed = state.install === 'installed';
  const p = state.profile;
  const tx = useLocalTexts();
  return (
    <section aria-label={tx.catalogueTitle}>
      {!installed && <InstallBox manager={manager} state={state} />}
      <h3 className="lm-h3">{tx.catalogueHeading}</h3>
      <p className="lm-dim">
        {tx.catalogueIntro}{installed ? tx.ollamaDetected : tx.needsOllama}
      </p>
      {p && (
        <div className="lm-box lm-diag" data-testid="system-diagnosis">
          <div className="lm-row">
            <strong>{tx.diagnosis}</strong> <span className="lm-badge lm-badge-soft">{tx.power[p.recommended_category] ?? tx.powerModest}</span>
          </div>
          <div className="lm-small">
            {p.os_name} • {p.cpu_name} ({tx.cores(p.cpu_cores)}) • {p.ram_gb} GB RAM ({p.gpu_name})
          </div>
          <div className="lm-small">
            {tx.recommendationLabel}<strong>{tx.recommendations[p.recommended_category] ?? tx.recommendationMini}</strong>
          </div>
        </div>
      )}
      {CATALOGUE_SECTIONS.map((category) => {
        const entries = state.catalogue.filter((e) => e.category === category);
        if (entries.length === 0) return null;
        return (
          <div key={category} className="lm-group" data-testid={`catalogue-${category}`}>
            <h4>{tx.sections[category]}</h4>
            <div className="lm-cards">
              {entries.map((e) => (
                <CatalogueCard key={e.tag} entry={e} manager={manager} state={state} provider={provider} />
              ))}
            </div>
          </div>
        );
      })}
    </section>
  );
}

function CatalogueCard({ entry: e, manager, state, provider }: { entry: CatalogueEntry } & Props) {
  const tx = useLocalTexts();
  const mark = hardwareMark(e.category, state.profile);
  const s = cardState(e.tag, state.progress[e.tag], provider.availableModels, provider.activeRecord);
  return (
    <article className="lm-card" data-testid="catalogue-card" data-tag={e.tag}>
      <div className="lm-row">
        <strong>{e.name}</strong>
        <span className="lm-dim lm-small">{e.dev}</span>
        {mark && <span className={`lm-mark lm-right${mark === SLOW_MARK ? ' lm-warn' : ''}`}>{tx.marks[mark] ?? mark}</span>}
      </div>
      <p className="lm-small">{tx.entryDesc(e.desc)}</p>
      <div className="lm-badges">
        {e.badges.map((b) => (
          <span key={b} className="lm-chip">{tx.entryBadge(b)}</span>
        ))}
      </div>
      <div className="lm-figures">
        <div className="lm-figure"><span className="lm-dim lm-small">{tx.weight}</span><strong>{e.size}</strong></div>
        <div className="lm-figure"><span className="lm-dim lm-small">{tx.ram}</span><strong>{e.req}</strong></div>
        <div className="lm-figure"><span className="lm-dim lm-small">{tx.cutoff}</span><strong>{tx.entryCutoff(e.cutoff)}</strong></div>
      </div>
      <div className="lm-entry-state" data-testid="entry-state">
        {s.kind === 'pulling' && (
          <div className={s.failed ? 'lm-failed' : ''}>
            <div className="lm-small lm-status-text">{tx.pullStatus(s.status)}</div>
            <div className="lm-bar" role="progressbar" aria-valuenow={s.percent} aria-valuemin={0} aria-valuemax={100}>
              <div style={{ width: `${s.percent}%` }} />
            </div>
          </div>
        )}
        {s.kind === 'installed' && state.progress[e.tag]?.percent === 100 && (
          <div className="lm-small lm-ok">{tx.pullStatus(state.progress[e.tag].status)}</div>
        )}
        {s.kind === 'installed' && (
          <div className="lm-row">
            <span>✅</span>
            <span className="lm-small">{tx.installedAs}{s.installedName}</span>
            <button type="button" className={`lm-btn${s.active ? ' lm-on' : ''}`} onClick={() => void setupProvider('ollama', s.installedName)}>
              {s.active ? tx.activeUse : tx.use}
            </button>
            <button type="button" className="lm-icon" title={tx.uninstall} onClick={() => void manager.deleteModel(s.installedName, '')}>
              🗑️
            </button>
          </div>
        )}
        {s.kind === 'available' && (
          <button type="button" className="lm-btn lm-primary" onClick={() => void manager.pull(e.tag)}>
            {tx.download}
          </button>
        )}
      </div>
    </article>
  );
}

function InstallBox({ manager, state }: { manager: Manager; state: ManagerState }) {
  const installing = state.install === 'installing';
  const tx = useLocalTexts();
  return (
    <div className="lm-box lm-install" data-testid="ollama-install">
      <div className="lm-row">
        <span className="lm-tile-icon">🦙</span>
        <div>
          <strong>{installing ? tx.installingOllama : tx.ollamaMissing}</strong>
          <p className="lm-small lm-dim">
            {installing ? tx.installWait : tx.installPitch}
          </p>
        </div>
        {!installing && (
          <button type="button" className="lm-btn lm-primary lm-right" onClick={() => void manager.install()}>
            {tx.installAuto}
          </button>
        )}
      </div>
      {state.installLog.length > 0 && (
        <pre className="lm-log" data-testid="install-log">
          {state.installLog.join('\n')}
        </pre>
      )}
    </div>
  );
}
