import { useEffect, useMemo, useReducer, useRef, useSyncExternalStore } from 'react';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { HelpHint } from '../../workspace/screen/HelpHint';
import type { ModePageProps } from '../../workspace/screen/mode_page_types';
import { useProvider } from '../../workspace/screen/useProvider';
import { ProviderCard } from './ProviderCard';
import { createSetupController } from './setup_controller';
import { providerSetupDeps } from './setup_deps';
import { useCloudTexts } from './texts';
import './cloud.css';

export default function CloudProviderSetup({ narrow }: ModePageProps) {
  const { t } = useI18n();
  const provider = useProvider();
  const tx = useCloudTexts();
  // The controller asks for its texts when it speaks, so a language change reaches it at once.
  const texts = useRef(tx);
  texts.current = tx;
  const deps = useMemo(() => providerSetupDeps(() => texts.current), []);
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
          {tx.heading} <HelpHint text={t('wizard.apiHelp')} />
        </h1>
        <p>{tx.intro}</p>
        <ul className="kc-chips">
          {tx.chips.map((chip) => (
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

      <h2 className="kc-table-title">{tx.tableTitle}</h2>
      <div className="kc-table-wrap">
        <table className="kc-table">
          <thead>
            <tr>
              {tx.columns.map((c) => (
                <th key={c} scope="col">{c}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {tx.rows.map((row) => (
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
