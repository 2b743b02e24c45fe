import { useEffect, useState } from 'react';
import type { RoutingProvider } from '../../assistant/routing/routing_keys';
import { logFailure } from './log';
import { loadRoutingKeys, ROUTING_ROWS, saveRoutingKey, type RoutingKeyValues } from './routing_keys_tab';
import { useCloudTexts } from './texts';
import './cloud.css';


const EMPTY: RoutingKeyValues = { groq: '', anthropic: '', gemini: '', openrouter: '', openai: '' };

export function RoutingKeysTab() {
  const tx = useCloudTexts();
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
    setStatus((s) => ({ ...s, [provider]: '' }));
    try {
      await saveRoutingKey(provider, value);
      setStatus((s) => ({ ...s, [provider]: value ? tx.saved : tx.removed }));
    } catch (error) {
      logFailure('Error guardando la clave de enrutamiento:', error);
      setStatus((s) => ({ ...s, [provider]: tx.saveFailed + (error instanceof Error ? error.message : String(error)) }));
    }
  }

  return (
    <section className="kr-tab" aria-label={tx.routingTab} data-testid="routing-keys-tab">
      <h3>{tx.routingTitle}</h3>
      <p className="kr-intro">
        {tx.routingIntro[0]}<strong>{tx.routingIntro[1]}</strong>{tx.routingIntro[2]}
      </p>
      {ROUTING_ROWS.map((row) => {
        const [chip, text] = tx.routingRows[row.provider];
        return (
          <div className="kr-row" key={row.provider} data-provider={row.provider}>
            <div className="kr-title">
              <label htmlFor={`routing-key-${row.provider}`}>{row.title}</label>
              {chip && <span className="kr-chip">{chip}</span>}
            </div>
            <p className="kr-text">{text}</p>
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
                {tx.save}
              </button>
            </div>
            <span className="kr-status" role="status">{status[row.provider] ?? ''}</span>
          </div>
        );
      })}
    </section>
  );
}
