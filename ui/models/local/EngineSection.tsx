import { providerEndpoints } from '../../assistant/providers/endpoints';
import { setupProvider } from '../../assistant/providers/setup_provider';
import type { ProviderRecord } from '../../assistant/providers/types';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { HelpHint } from '../../workspace/screen/HelpHint';
import type { Manager, ManagerState } from './manager';
import { endpointText, ENGINE_TILES, tileState } from './roles';
import { useLocalTexts } from './texts';

const COLORS = { ollama: '#28c840', lmstudio: '#5b7fff', gpt4all: '#facc15' } as const;

export function EngineSection({ state, active }: { manager: Manager; state: ManagerState; active: ProviderRecord }) {
  const { t } = useI18n();
  const tx = useLocalTexts();
  const ends = providerEndpoints();
  return (
    <section>
      <p className="lm-dim">{tx.enginesIntro}</p>
      <h3 className="lm-h3">
        {tx.enginesLocal} <HelpHint text={t('wizard.ollamaHelp')} />
      </h3>
      <div className="lm-tiles">
        {ENGINE_TILES.map((tile) => {
          const s = tileState(tile, active, state.models);
          return (
            <button
              type="button"
              key={tile.id}
              className={`lm-tile${s.active ? ' lm-active' : ''}`}
              style={{ borderColor: s.active || s.detected ? COLORS[tile.id] : undefined }}
              data-testid={`engine-${tile.id}`}
              onClick={() => void setupProvider(tile.id)}
            >
              <span className="lm-tile-icon">{tile.icon}</span>
              <strong>{tile.name}</strong>
              {s.active && <span className="lm-badge" style={{ background: COLORS[tile.id] }}>{tx.active}</span>}
              {s.detected && <span className="lm-badge lm-badge-soft">{tx.detected}</span>}
              <span className="lm-dim lm-small">{tx.engineDesc[tile.id]}</span>
              <code className="lm-small">{endpointText(ends[tile.id], tile.port)}</code>
              {s.count > 0 && <span className="lm-ok lm-small">{tx.loadedCount(s.count)}</span>}
            </button>
          );
        })}
      </div>
    </section>
  );
}
