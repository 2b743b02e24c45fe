import { providerEndpoints } from '../../assistant/providers/endpoints';
import { setupProvider, toggleEnabledAiConfig } from '../../assistant/providers/setup_provider';
import type { ProviderState } from '../../assistant/providers/store';
import { modelLabel } from '../../assistant/chat/model_labels';
import { dateText } from './format';
import type { InstalledModel, ModelSource } from './installed';
import type { Manager, ManagerState } from './manager';
import { isActiveModel, isOrchestrated, orchestratorRecord } from './roles';

interface Props {
  manager: Manager;
  state: ManagerState;
  provider: ProviderState;
}

const GROUPS: { source: ModelSource; title: string }[] = [
  { source: 'ollama', title: '🦙 Ollama' },
  { source: 'lmstudio', title: '🤖 LM Studio' },
  { source: 'gpt4all', title: '💻 GPT4All' },
  { source: 'gguf', title: '📦 Archivos GGUF en disco' },
];

export function InstalledModels({ manager, state, provider }: Props) {
  const { models } = state;
  if (models.length === 0) return null;
  const ollamaCount = models.filter((m) => m.source === 'ollama').length;
  return (
    <section className="lm-installed" aria-label="Modelos Detectados en tu Equipo">
      <div className="lm-row">
        <h3 className="lm-h3">🔍 Modelos Detectados en tu Equipo</h3>
        <span className="lm-dim" data-testid="installed-count">
          {models.length} encontrado{models.length === 1 ? '' : 's'}
        </span>
        {ollamaCount > 0 && (
          <button
            type="button"
            className="lm-btn lm-right"
            disabled={state.updatingAll}
            title="Comprobar y descargar actualizaciones para todos los modelos instalados de Ollama"
            onClick={() => void manager.updateAll()}
          >
            {state.updatingAll ? '⏳ Actualizando...' : '🔄 Actualizar Modelos'}
          </button>
        )}
      </div>
      {GROUPS.map(({ source, title }) => {
        const group = models.filter((m) => m.source === source);
        if (group.length === 0) return null;
        return (
          <div key={source} className="lm-group" data-testid={`group-${source}`}>
            <div className="lm-row">
              <h4>
                {title} ({group.length})
              </h4>
              {source === 'ollama' && group.length > 1 && (
                <button type="button" className="lm-btn lm-danger lm-right" onClick={() => void manager.deleteAll()}>
                  🗑️ Eliminar todos
                </button>
              )}
            </div>
            <div className="lm-cards">
              {group.map((m) => (
                <ModelCard key={`${m.name}|${m.path}`} model={m} manager={manager} state={state} provider={provider} />
              ))}
            </div>
          </div>
        );
      })}
    </section>
  );
}

function Figure({ label, value }: { label: string; value: string }) {
  return (
    <div className="lm-figure">
      <span className="lm-dim lm-small">{label}</span>
      <strong>{value}</strong>
    </div>
  );
}

function ModelCard({ model: m, manager, state, provider }: { model: InstalledModel } & Props) {
  const active = isActiveModel(m.source, m.name, provider.activeRecord);
  const busy = state.deleting.includes(m.source === 'gguf' || m.source === 'lmstudio' ? m.path || m.name : m.name);
  const ends = providerEndpoints();
  const useLabel = m.source === 'ollama' ? ['▶ Usar', '✓ Principal'] : ['▶ Usar', '✓ Activo'];
  const use = m.source !== 'gguf' && (
    <button type="button" className={`lm-btn${active ? ' lm-on' : ''}`} onClick={() => void setupProvider(m.source, m.name)}>
      {active ? useLabel[1] : useLabel[0]}
    </button>
  );
  const multiplexed = isOrchestrated(provider.enabledAiConfigs, m.name);
  const orchestrate = (m.source === 'ollama' || m.source === 'lmstudio') && (
    <button
      type="button"
      className={`lm-btn${multiplexed ? ' lm-on' : ''}`}
      title={multiplexed ? 'Quitar del orquestador' : 'Agregar al orquestador multi-modelo'}
      onClick={() => toggleEnabledAiConfig(orchestratorRecord(m.source as 'ollama' | 'lmstudio', m.name, ends))}
    >
      {multiplexed ? '✓ Multiplexado' : '+ Multiplexar'}
    </button>
  );
  return (
    <article className={`lm-card${active ? ' lm-active' : ''}`} data-testid="installed-model" data-name={m.name}>
      <div className="lm-row">
        <strong>{m.name}</strong>
        {active && <span className="lm-badge">ACTIVO</span>}
      </div>
      {m.source === 'ollama' && (
        <div className="lm-dim lm-small">
          {m.family} · {modelLabel(m.name)}
        </div>
      )}
      {m.source === 'lmstudio' && <div className="lm-dim lm-small">LM Studio</div>}
      {m.source === 'gpt4all' && <div className="lm-dim lm-small">GPT4All</div>}
      {m.source === 'gguf' && <code className="lm-small lm-path">{m.path}</code>}
      <div className="lm-figures">
        <Figure label="PESO" value={m.size || '?'} />
        {m.source === 'ollama' && <Figure label="PARAMS" value={m.paramCount || '?'} />}
        {m.source === 'ollama' && <Figure label="QUANT" value={m.quantization || 'FP16'} />}
        {m.source === 'lmstudio' && <Figure label="QUANT" value={m.quantization || '?'} />}
        {m.source === 'gpt4all' && <Figure label="FECHA" value={m.modifiedAt ? dateText(m.modifiedAt) : '?'} />}
      </div>
      {(m.source === 'ollama' || m.source === 'lmstudio') && (
        <div className="lm-dim lm-small lm-row">
          {m.modifiedAt && <span>📅 {dateText(m.modifiedAt)}</span>}
          {m.source === 'ollama' && m.contextLength > 0 && <span>🌐 {(m.contextLength / 1000).toFixed(0)}K ctx</span>}
          {m.digest && <span>#{m.digest}</span>}
        </div>
      )}
      <div className="lm-row lm-actions">
        {use}
        {orchestrate}
        {m.source === 'ollama' && (
          <>
            <button type="button" className="lm-icon" title="Abrir carpeta de modelos Ollama en Finder/Explorer" onClick={() => void manager.openFolder(state.ollamaFolder)}>
              📂
            </button>
            <button
              type="button"
              className="lm-icon"
              disabled={busy}
              title={`Eliminar ${m.name} de tu equipo (${m.size || '?'})`}
              onClick={() => void manager.deleteModel(m.name, m.size === '?' ? '' : m.size)}
            >
              {busy ? '⏳' : '🗑️'}
            </button>
          </>
        )}
        {m.source === 'lmstudio' &&
          (m.path ? (
            <button type="button" className="lm-icon" disabled={busy} title="Desinstalar modelo del disco" onClick={() => void manager.deleteFile(m)}>
              {busy ? '⏳' : '🗑️'}
            </button>
          ) : (
            <button type="button" className="lm-icon" title="Abrir carpeta de LM Studio en Finder/Explorer" onClick={() => void manager.openFolder(manager.lmStudioFolder())}>
              📂
            </button>
          ))}
        {m.source === 'gguf' && (
          <button type="button" className="lm-btn lm-danger" disabled={busy} onClick={() => void manager.deleteFile(m)}>
            {busy ? '⏳' : '🗑️ Eliminar del disco'}
          </button>
        )}
      </div>
    </article>
  );
}
