import { useEffect, useState } from 'react';
import type { RoutingProvider } from '../../assistant/routing/routing_keys';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { logFailure } from './log';
import { loadRoutingKeys, ROUTING_ROWS, saveRoutingKey, type RoutingKeyValues } from './routing_keys_tab';
import './cloud.css';

const STATUS = {
  'es-LA': { saved: '✓ Guardada', removed: '✓ Eliminada', failed: '⚠️ No se pudo guardar: ' },
  'en-US': { saved: '✓ Saved', removed: '✓ Removed', failed: '⚠️ Could not save: ' },
} as const;

const EMPTY: RoutingKeyValues = { groq: '', anthropic: '', gemini: '', openrouter: '', openai: '' };

export function RoutingKeysTab() {
  const { language } = useI18n();
  const [values, setValues] = useState<RoutingKeyValues>(EMPTY);
  const [status, setStatus] = useState<Partial<Record<RoutingProvider, string>>>({});

  useEffect(() => {
    let live = true;
    void loadRoutingKeys().then((keys) => {
      // What the user typed while the store answered wins over what it read.
      if (live) setValues((typed) => Object.fromEntries(ROUTING_ROWS.map(({ provider }) => [provider, typed[provider] || keys[provider]])) as RoutingKeyValues);
    });
    return () => {
      live = false;
    };
  }, []);

  async function save(provider: RoutingProvider) {
    const value = values[provider];
    const text = STATUS[language];
    setStatus((s) => ({ ...s, [provider]: '' }));
    try {
      await saveRoutingKey(provider, value);
      setStatus((s) => ({ ...s, [provider]: value ? text.saved : text.removed }));
    } catch (error) {
      logFailure('Error guardando la clave de enrutamiento:', error);
      setStatus((s) => ({ ...s, [provider]: text.failed + (error instanceof Error ? error.message : String(error)) }));
    }
  }

  return (
    <section className="kr-tab" aria-label="Proveedores Cloud" data-testid="routing-keys-tab">
      <h3>Proveedores Cloud Opcionales</h3>
      <p className="kr-intro">
        KELT DUZE usa Ollama (Local) por defecto para privacidad absoluta. Configura estas API Keys opcionales si deseas habilitar el <strong>Router Inteligente</strong> que usará estos modelos para tareas de máxima complejidad (ej. debug profundo con Claude, o velocidad con Groq).
      </p>
      {ROUTING_ROWS.map((row) => (
        <div className="kr-row" key={row.provider} data-provider={row.provider}>
          <div className="kr-title">
            <label htmlFor={`routing-key-${row.provider}`}>{row.title}</label>
            {row.chip && <span className="kr-chip">{row.chip}</span>}
          </div>
          <p className="kr-text">{row.text}</p>
          <div className="kc-row">
            <input
              id={`routing-key-${row.provider}`}
              className="kc-input"
              type="password"
              autoComplete="off"
              spellCheck={false}
              placeholder={`${row.keyPrefix}...`}
              value={values[row.provider]}
              onChange={(e) => setValues((v) => ({ ...v, [row.provider]: e.target.value }))}
              onKeyDown={(e) => {
                if (e.key === 'Enter') void save(row.provider);
              }}
            />
            <button type="button" className="kc-test" onClick={() => void save(row.provider)}>
              Guardar
            </button>
          </div>
          <span className="kr-status" role="status">{status[row.provider] ?? ''}</span>
        </div>
      ))}
    </section>
  );
}
