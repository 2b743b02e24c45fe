import { useContext, useEffect, useMemo, useRef, useSyncExternalStore } from 'react';
import { ChatSessionContext } from '../../assistant/chat/chat_session';
import { basicConnectionCheck } from '../../assistant/providers/connection';
import { REFRESH_MODELS_EVENT } from '../../workspace/screen/scan';
import { useProvider } from '../../workspace/screen/useProvider';
import type { ModePageProps } from '../../workspace/screen/mode_page_types';
import { CatalogueSections } from './CatalogueSections';
import { productDeps } from './deps';
import { EngineSection } from './EngineSection';
import { FolderBox } from './FolderBox';
import { InstalledModels } from './InstalledModels';
import { createManager } from './manager';
import { useLocalTexts } from './texts';
import './local_models.css';

const STATUS_COLORS: Record<string, string> = { idle: '#555', scanning: '#fbbc04', online: '#28c840', offline: '#ff5f57' };

export default function LocalModelManager({ narrow }: ModePageProps) {
  const chat = useContext(ChatSessionContext);
  const provider = useProvider();
  const tx = useLocalTexts();
  // The manager asks for its texts when it speaks, so a language change reaches it at once.
  const texts = useRef(tx);
  texts.current = tx;
  // A fresh manager each time the screen is shown; its pulls end with it.
  const manager = useMemo(() => createManager(productDeps(() => (chat ? chat.checkConnection() : basicConnectionCheck()), () => texts.current)), [chat]);
  const state = useSyncExternalStore(manager.store.subscribe, manager.store.get);

  useEffect(() => {
    void manager.start();
    const reload = () => void manager.reloadCatalogue();
    window.addEventListener(REFRESH_MODELS_EVENT, reload);
    return () => {
      window.removeEventListener(REFRESH_MODELS_EVENT, reload);
      manager.stop();
    };
  }, [manager]);

  const active = provider.activeRecord;
  const busy = provider.status === 'scanning' || state.loading;
  const known = provider.status in STATUS_COLORS ? provider.status : 'idle';
  const [label, color] = [tx.status[known], STATUS_COLORS[known]];

  return (
    <div className={`lm-page${narrow ? ' lm-narrow' : ''}`} data-testid="local-models">
      <header className="lm-head">
        <h2>{tx.title}</h2>
        <button type="button" className="lm-btn lm-primary" disabled={busy} onClick={() => void manager.scan()}>
          {busy ? (
            <>
              <span className="lm-spin">⏳</span> {tx.scanning}
            </>
          ) : (
            tx.scan
          )}
        </button>
      </header>
      <div className="lm-status">
        <span className="lm-dot" style={{ background: color }} />
        <strong style={{ color }}>{label}</strong>
        <span className="lm-dim">
          {active.name} · {active.model}
        </span>
        {state.lastScan && <span className="lm-right lm-dim">{tx.lastScan}{state.lastScan.toLocaleTimeString()}</span>}
      </div>
      <FolderBox manager={manager} state={state} />
      <EngineSection manager={manager} state={state} active={active} />
      <InstalledModels manager={manager} state={state} provider={provider} />
      <CatalogueSections manager={manager} state={state} provider={provider} />
    </div>
  );
}
