import { openUrl } from '../../lib/bridge';
import { entryBaseUrl, setTypedBaseUrl, showsBaseUrlField, tierColor, type ProviderEntry } from './catalogue';
import { providerEndpoints } from '../../assistant/providers/endpoints';
import type { SetupController } from './setup_controller';
import { useCloudTexts } from './texts';

interface Props {
  entry: ProviderEntry;
  controller: SetupController;
  open: boolean;
  canMultiplex: boolean;
  /** Redraws after a change the controller's store does not see (the typed base URL). */
  refresh(): void;
}

export function ProviderCard({ entry, controller, open, canMultiplex, refresh }: Props) {
  const tx = useCloudTexts();
  const testLabel = { testing: '⏳', ok: tx.testOk, fail: tx.testFailed };
  const state = controller.entryState(entry);
  const models = controller.models(entry);
  const active = controller.isActive(entry);
  const selected = state.selected;
  const multiplexed = controller.isMultiplexed(entry);
  const bodyId = `cloud-card-${entry.id}`;
  const builtIn = (id: string) => entry.models.some((known) => known.id === id);

  return (
    <article className={`kc-card${open ? ' kc-open' : ''}`} style={{ borderColor: open || active ? entry.color : undefined, background: entry.gradient }} data-provider={entry.id}>
      <button type="button" className="kc-card-head" aria-expanded={open} aria-controls={bodyId} onClick={() => controller.toggleCard(entry)}>
        <span className="kc-icon" aria-hidden>{entry.icon}</span>
        <span className="kc-head-text">
          <span className="kc-title-line">
            <strong style={{ color: entry.color }}>{entry.name}</strong>
            <span className="kc-badge">{tx.providerBadge(entry.id, entry.badge)}</span>
            {active && <span className="kc-active">{tx.active}</span>}
          </span>
          <span className="kc-desc">{tx.providerDesc(entry.id, entry.desc)}</span>
        </span>
        <span className="kc-count">{state.detecting ? tx.detecting : tx.modelCount(models.length)}</span>
        <span className="kc-chevron" aria-hidden>▼</span>
      </button>

      {open && (
        <div className="kc-card-body" id={bodyId}>
          <div className="kc-label">{tx.modelLabel}</div>
          {state.detecting ? (
            <div className="kc-detecting" role="status">
              <span aria-hidden>⏳</span> {tx.detectingModels}
            </div>
          ) : (
            <div className="kc-models" role="radiogroup" aria-label={tx.modelLabel}>
              {models.map((model) => {
                const isSelected = selected === model.id;
                return (
                  <button
                    key={model.id}
                    type="button"
                    role="radio"
                    aria-checked={isSelected}
                    className={`kc-model-card${isSelected ? ' kc-selected' : ''}`}
                    style={isSelected ? { borderColor: entry.color } : undefined}
                    data-model={model.id}
                    onClick={() => controller.selectModel(entry, model.id)}
                  >
                    <span className="kc-model-top">
                      <strong>{model.name}</strong>
                      <span className="kc-tier" style={{ color: tierColor(model.tier), borderColor: tierColor(model.tier) }}>{tx.tier(model.tier)}</span>
                    </span>
                    <span className="kc-model-desc">{builtIn(model.id) ? tx.modelDesc(entry.id, model.id, model.desc) : tx.detectedModel(entry.name)}</span>
                    <span className="kc-ctx">ctx: {model.ctx}</span>
                  </button>
                );
              })}
            </div>
          )}

          <div className="kc-key-line">
            <label className="kc-label" htmlFor={`${bodyId}-key`}>{tx.keyLabel}</label>
            <a
              href={entry.website}
              className="kc-link"
              onClick={(e) => {
                e.preventDefault();
                void openUrl(entry.website).catch((error) => console.error('Error abriendo enlace:', error instanceof Error ? error.message : String(error)));
              }}
            >
              {tx.getKey}
            </a>
          </div>
          <div className="kc-row">
            <input
              id={`${bodyId}-key`}
              className="kc-input"
              type="password"
              autoComplete="off"
              spellCheck={false}
              placeholder={tx.keyPlaceholder(entry.keyPrefix, entry.name)}
              value={controller.keyField(entry)}
              onChange={(e) => controller.typeKey(entry, e.target.value)}
              onKeyDown={(e) => {
                if (e.key === 'Enter') void controller.test(entry);
              }}
            />
            <button type="button" className={`kc-test kc-test-${state.test ?? 'none'}`} disabled={state.test === 'testing'} onClick={() => void controller.test(entry)}>
              {state.test ? testLabel[state.test] : tx.test}
            </button>
          </div>

          {showsBaseUrlField(entry) && (
            <>
              <label className="kc-label" htmlFor={`${bodyId}-base`}>{tx.baseUrlLabel}</label>
              <input
                id={`${bodyId}-base`}
                className="kc-input"
                type="text"
                autoComplete="off"
                spellCheck={false}
                placeholder={entry.baseUrlOverride ?? `${providerEndpoints().openai}/v1`}
                value={entryBaseUrl(entry)}
                onChange={(e) => {
                  setTypedBaseUrl(entry.id, e.target.value);
                  refresh();
                }}
              />
            </>
          )}

          <div className="kc-row kc-actions">
            <button type="button" className="kc-primary" style={{ background: entry.color }} onClick={() => void controller.makePrincipal(entry)}>
              {state.justPrincipal ? tx.justPrincipal : active ? tx.principalActive : tx.makePrincipal}
            </button>
            {canMultiplex && (
              <button
                type="button"
                className={`kc-multiplex${multiplexed ? ' kc-on' : ''}`}
                title={multiplexed ? tx.removeFromOrchestrator : tx.addToOrchestrator}
                aria-pressed={multiplexed}
                onClick={() => controller.multiplex(entry)}
              >
                {multiplexed ? tx.multiplexed : tx.multiplex}
              </button>
            )}
          </div>
          <p className="kc-note">{tx.keyNote}</p>
        </div>
      )}
    </article>
  );
}
