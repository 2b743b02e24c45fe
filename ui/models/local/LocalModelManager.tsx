import { useContext, useEffect, useMemo, useSyncExternalStore } from 'react';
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
import './local_models.css';

const STATUS: Record<string, [label: string, color: string]> = {
  idle: ['DESCONECTADO', '#555'],
  scanning: ['ESCANEANDO...', '#fbbc04'],
  online: ['CONECTADO', '#28c840'],
  offline: ['DESCONECTADO', '#ff5f57'],
};

export default function LocalModelManager({ narrow }: ModePageProps) {
  const chat = useContext(ChatSessionContext);
  const provider = useProvider();
  // A fresh manager each time the screen is shown; its pulls end with it.
  const manager = useMemo(() => createManager(productDeps(() => (chat ? chat.checkConnection() : basicConnectionCheck()))), [chat]);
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
  const [label, color] = STATUS[provider.status] ?? STATUS.idle;

  return (
    <div className={`lm-page${narrow ? ' lm-narrow' : ''}`} data-testid="local-models">
      <header className="lm-head">
        <h2>🧠 Proveedores de IA</h2>
        <button type="button" className="lm-btn lm-primary" disabled={busy} onClick={() => void manager.scan()}>
          {busy ? (
            <>
              <span className="lm-spin">⏳</span> Escaneando...
            </>
          ) : (
            '📡 Escanear Motores'
          )}
        </button>
      </header>
      <div className="lm-status">
        <span className="lm-dot" style={{ background: color }} />
        <strong style={{ color }}>{label}</strong>
        <span className="lm-dim">
          {active.name} · {active.model}
        </span>
        {state.lastScan && <span className="lm-right lm-dim">Último scan: {state.lastScan.toLocaleTimeString()}</span>}
      </div>
      <FolderBox manager={manager} state={state} />
      <EngineSection manager={manager} state={state} active={active} />
      <InstalledModels manager={manager} state={state} provider={provider} />
      <CatalogueSections manager={manager} state={state} provider={provider} />
    </div>
  );
}
