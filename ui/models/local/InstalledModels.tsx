import { providerEndpoints } from '../../assistant/providers/endpoints';
import { setupProvider, toggleEnabledAiConfig } from '../../assistant/providers/setup_provider';
import type { ProviderState } from '../../assistant/providers/store';
import { modelLabel } from '../../assistant/chat/model_labels';
import { dateText } from './format';
import type { InstalledModel, ModelSource } from './installed';
import type { Manager, ManagerState } from './manager';
import { isActiveModel, isOrchestrated, orchestratorRecord } from './roles';
import { useLocalTexts } from './texts';

interface Props {
  manager: Manager;
  state: ManagerState;
  provider: ProviderState;
}

const GROUPS: { source: ModelSource; title?: string }[] = [
  { source: 'ollama', title: '🦙 Ollama' },
  { source: 'lmstudio', title: '🤖 LM Studio' },
  { source: 'gpt4all', title: '💻 GPT4All' },
  { source: 'gguf' },
];

export function InstalledModels({ manager, state, provider }: Props) {
  const { models } = state;
  const tx = useLocalTexts();
  if (models.length === 0) return null;
  const ollamaCount = models.filter((m) => m.source === 'ollama').length;
  return (
    <section className="lm-installed" aria-label={tx.installedTitle}>
      <div className="lm-row">
        <h3 className="lm-h3">🔍 {tx.installedTitle}</h3>
        <span className="lm-dim" data-testid="installed-count">
          {tx.foundCount(models.length)}
        </span>
        {ollamaCount > 0 && (
          <button
            type="button"
            className="lm-btn lm-right"
            disabled={state.updatingAll}
            title={tx.updateAllHint}
            onClick={() => void manager.updateAll()}
          >
            {state.updatingAll ? tx.updatingAll : tx.updateAll}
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
                {title ?? tx.ggufGroup} ({group.length})
              </h4>
              {source === 'ollama' && group.length > 1 && (
                <button type="button" className="lm-btn lm-danger lm-right" onClick={() => void manager.deleteAll()}>
                  {tx.deleteAll}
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
  const tx = useLocalTexts();
  const active = isActiveModel(m.source, m.name, provider.activeRecord);
  const busy = state.deleting.includes(m.source === 'gguf' || m.source === 'lmstudio' ? m.path || m.name : m.name);
  const ends = providerEndpoints();
  const useLabel = m.source === 'ollama' ? [tx.use, tx.principal] : [tx.use, tx.activeUse];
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
      title={multiplexed ? tx.removeFromOrchestrator : tx.addToOrchestrator}
      onClick={() => toggleEnabledAiConfig(orchestratorRecord(m.source as 'ollama' | 'lmstudio', m.name, ends))}
    >
      {multiplexed ? tx.multiplexed : tx.multiplex}
    </button>
  );
  return (
    <article className={`lm-card${active ? ' lm-active' : ''}`} data-testid="installed-model" data-name={m.name}>
      <div className="lm-row">
        <strong>{m.name}</strong>
        {active && <span className="lm-badge">{tx.active}</span>}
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
        <Figure label={tx.weight} value={m.size || '?'} />
        {m.source === 'ollama' && <Figure label={tx.params} value={m.paramCount || '?'} />}
        {m.source === 'ollama' && <Figure label={tx.quant} value={m.quantization || 'FP16'} />}
        {m.source === 'lmstudio' && <Figure label={tx.quant} value={m.quantization || '?'} />}
        {m.source === 'gpt4all' && <Figure label={tx.date} value={m.modifiedAt ? dateText(m.modifiedAt, tx.unknownDate, tx.dateLocale) : '?'} />}
      </div>
      {(m.source === 'ollama' || m.source === 'lmstudio') && (
        <div className="lm-dim lm-small lm-row">
          {m.modifiedAt && <span>📅 {dateText(m.modifiedAt, tx.unknownDate, tx.dateLocale)}</span>}
          {m.source === 'ollama' && m.contextLength > 0 && <span>🌐 {(m.contextLength / 1000).toFixed(0)}K ctx</span>}
          {m.digest && <span>#{m.digest}</span>}
        </div>
      )}
      <div className="lm-row lm-actions">
        {use}
        {orchestrate}
        {m.source === 'ollama' && (
          <>
            <button type="button" className="lm-icon" title={tx.openOllamaModels} onClick={() => void manager.openFolder(state.ollamaFolder)}>
              📂
            </button>
            <button
              type="button"
              className="lm-icon"
              disabled={busy}
              title={tx.deleteModelHint(m.name, m.size || '?')}
              onClick={() => void manager.deleteModel(m.name, m.size === '?' ? '' : m.size)}
            >
              {busy ? '⏳' : '🗑️'}
            </button>
          </>
        )}
        {m.source === 'lmstudio' &&
          (m.path ? (
            <button type="button" className="lm-icon" disabled={busy} title={tx.uninstall} onClick={() => void manager.deleteFile(m)}>
              {busy ? '⏳' : '🗑️'}
            </button>
          ) : (
            <button type="button" className="lm-icon" title={tx.openLmStudioFolder} onClick={() => void manager.openFolder(manager.lmStudioFolder())}>
              📂
            </button>
          ))}
        {m.source === 'gguf' && (
          <button type="button" className="lm-btn lm-danger" disabled={busy} onClick={() => void manager.deleteFile(m)}>
            {busy ? '⏳' : tx.deleteFromDisk}
          </button>
        )}
      </div>
    </article>
  );
}
