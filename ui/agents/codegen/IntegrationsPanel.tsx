// The integrations panel: four explanatory tabs and the environment installer.
import { RefreshCw } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import type { ModePageProps } from '../../workspace/screen/mode_page_types';
import { emptyToolchain, fetchToolchain, requestInstall, startingNotice, TOOL_IDS, type ToolId, type Toolchain } from './toolchain';
import { useCodegenTexts } from './texts';
import './codegen.css';

const TABS = ['git', 'issues', 'docker', 'linters', 'installer'] as const;
type Tab = (typeof TABS)[number];
const ICONS: Record<ToolId, string> = { git: '📦', node: '🟢', python: '🐍', docker: '🐳', ollama: '🧠' };
const RELOAD_AFTER_INSTALL_MS = 5000;

export default function IntegrationsPanel({ narrow }: ModePageProps) {
  const t = useCodegenTexts();
  const [tab, setTab] = useState<Tab>('git');
  return (
    <div className={`kcg-root${narrow ? ' kcg-narrow' : ''}`}>
      <header className="kcg-head">
        <h2>{t.integrationsTitle}</h2>
        <p className="kcg-dim">{t.integrationsIntro}</p>
      </header>
      <div className="kcg-tabs" role="tablist">
        {TABS.map((id) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} className={tab === id ? 'kcg-tab kcg-tab-on' : 'kcg-tab'} onClick={() => setTab(id)}>
            {t.tabs[id]}
          </button>
        ))}
      </div>
      <div role="tabpanel" aria-label={t.tabs[tab]}>
        {tab === 'installer' ? <Installer /> : <FixedTab tab={tab} />}
      </div>
    </div>
  );
}

function FixedTab({ tab }: { tab: Exclude<Tab, 'installer'> }) {
  const [title, text, action] = useCodegenTexts().fixed[tab];
  return (
    <section className="kcg-card">
      <h3>{title}</h3>
      <p className="kcg-dim">{text}</p>
      <button type="button" className="kcg-button" tabIndex={-1} aria-disabled>
        {action}
      </button>
    </section>
  );
}

function Installer() {
  const t = useCodegenTexts();
  const [toolchain, setToolchain] = useState<Toolchain>(emptyToolchain);
  const [loading, setLoading] = useState(false);
  const [installing, setInstalling] = useState<ReadonlySet<ToolId>>(new Set());
  const [notice, setNotice] = useState('');
  const alive = useRef(true);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const status = await fetchToolchain();
      if (status && alive.current) setToolchain(status);
    } catch (err) {
      console.error('Error cargando el estado del entorno:', err);
    } finally {
      if (alive.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    void load();
    return () => {
      alive.current = false;
    };
  }, [load]);

  const install = async (id: ToolId) => {
    setInstalling((s) => new Set(s).add(id));
    setNotice(startingNotice(id));
    const outcome = await requestInstall(id);
    if (!alive.current) return;
    setNotice(outcome.notice);
    setInstalling((s) => {
      const next = new Set(s);
      next.delete(id);
      return next;
    });
    if (outcome.reload) window.setTimeout(() => alive.current && void load(), RELOAD_AFTER_INSTALL_MS);
  };

  return (
    <section className="kcg-card">
      <div className="kcg-installer-head">
        <div>
          <h3>{t.installerTitle}</h3>
          <p className="kcg-dim">{t.installerIntro}</p>
        </div>
        <button type="button" className="kcg-button" onClick={() => void load()} disabled={loading}>
          <RefreshCw size={14} className={loading ? 'kcg-spin' : undefined} aria-hidden />
          {t.refresh}
        </button>
      </div>
      {notice && (
        <p className="kcg-notice" role="status">
          {notice}
        </p>
      )}
      <ul className="kcg-tools">
        {TOOL_IDS.map((id) => {
          const status = toolchain[id];
          const busy = installing.has(id);
          const [name, description] = t.tools[id];
          return (
            <li key={id} className="kcg-tool" data-tool={id}>
              <span className="kcg-tool-icon" aria-hidden>
                {ICONS[id]}
              </span>
              <div className="kcg-tool-text">
                <strong>{name}</strong>
                <span className="kcg-dim">{description}</span>
                <span className={status.installed ? 'kcg-installed' : 'kcg-missing'}>
                  {status.installed ? t.installedAs(status.version ?? '?') : t.notDetected}
                </span>
              </div>
              <button type="button" className="kcg-button" disabled={status.installed || busy} onClick={() => void install(id)}>
                {busy ? t.installing : status.installed ? t.ready : t.install}
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
