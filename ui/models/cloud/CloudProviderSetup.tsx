import { useEffect, useMemo, useReducer, useSyncExternalStore } from 'react';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { HelpHint } from '../../workspace/screen/HelpHint';
import type { ModePageProps } from '../../workspace/screen/mode_page_types';
import { useProvider } from '../../workspace/screen/useProvider';
import { COMPARISON_COLUMNS, COMPARISON_ROWS } from './catalogue';
import { ProviderCard } from './ProviderCard';
import { createSetupController } from './setup_controller';
import { providerSetupDeps } from './setup_deps';
import './cloud.css';

const CHIPS = ['🔒 Claves cifradas localmente', '🌍 Hub 100% Oficial', '🚀 Cero Revendedores', '⚡ Jun 2026 actualizado', '🤖 Soporte agentes autónomos'];

export default function CloudProviderSetup({ narrow }: ModePageProps) {
  const { t } = useI18n();
  const provider = useProvider();
  const deps = useMemo(() => providerSetupDeps(), []);
  const controller = useMemo(() => createSetupController(deps), [deps]);
  const state = useSyncExternalStore(controller.store.subscribe, controller.store.get);
  const [, refresh] = useReducer((n: number) => n + 1, 0);

  useEffect(() => () => controller.dispose(), [controller]);
  const activeProvider = provider.activeRecord.provider;
  useEffect(() => {
    void controller.loadStoredKey();
  }, [controller, activeProvider]);

  return (
    <section className={`kc-setup${narrow ? ' kc-narrow' : ''}`} aria-label="Premium" data-testid="cloud-setup">
      <header className="kc-hero">
        <div className="kc-gem" aria-hidden>💎</div>
        <h1>
          Integración Premium — Modelos de Vanguardia 2026 <HelpHint text={t('wizard.apiHelp')} />
        </h1>
        <p>
          Conecta KELT DUZE con los laboratorios de IA oficiales sin intermediarios ni revendedores. Disfruta de menor latencia, costos de fábrica y máxima privacidad. Tu clave se guarda segura y cifrada en el keychain.
        </p>
        <ul className="kc-chips">
          {CHIPS.map((chip) => (
            <li key={chip}>{chip}</li>
          ))}
        </ul>
      </header>

      <div className="kc-cards">
        {deps.catalogue.map((entry) => (
          <ProviderCard
            key={entry.id}
            entry={entry}
            controller={controller}
            open={state.expanded === entry.name}
            canMultiplex={Boolean(deps.toggleEnabledAiConfig)}
            refresh={refresh}
          />
        ))}
      </div>

      <h2 className="kc-table-title">📊 Comparativa rápida 2026</h2>
      <div className="kc-table-wrap">
        <table className="kc-table">
          <thead>
            <tr>
              {COMPARISON_COLUMNS.map((c) => (
                <th key={c} scope="col">{c}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {COMPARISON_ROWS.map((row) => (
              <tr key={row[0]}>
                {row.map((cell, i) => (i === 0 ? <th key={i} scope="row">{cell}</th> : <td key={i}>{cell}</td>))}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}
