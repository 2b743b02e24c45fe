// "Proveedores IA": the default provider for every user, the proxied providers' keys and the web
// search address.
import { useId, useState, type FormEvent } from 'react';
import { useI18n } from '../i18n/I18nProvider';
import { adminApi, PROVIDERS, PROXIED_PROVIDERS, type ProviderSettings, type ProxiedProvider, type SettingsChange } from './admin_api';
import { KeyField } from './KeyField';
import { NO_OUTCOME, OutcomeView, RemoteView, type Outcome } from './Notices';
import { providerName } from './provider_names';
import { draftFrom, settingsChange, type SettingsDraft } from './settings_change';
import { useRemote } from './useRemote';

export function ProvidersSection() {
  const { remote, reload, replace } = useRemote(adminApi.settings, null);
  return (
    <RemoteView remote={remote} onRetry={reload}>
      {(settings) => <ProviderSettingsForm settings={settings} onSaved={replace} />}
    </RemoteView>
  );
}

type KeySlot = 'default' | ProxiedProvider;

function ProviderSettingsForm({ settings, onSaved }: { settings: ProviderSettings; onSaved(next: ProviderSettings): void }) {
  const { t } = useI18n();
  const ids = useId();
  const [draft, setDraft] = useState<SettingsDraft>(() => draftFrom(settings));
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<Outcome>(NO_OUTCOME);
  const change = settingsChange(settings, draft);
  const edit = (fields: Partial<SettingsDraft>) => setDraft((d) => ({ ...d, ...fields }));
  const editKey = (name: ProxiedProvider, key: string) => setDraft((d) => ({ ...d, providerKeys: { ...d.providerKeys, [name]: key } }));

  async function send(body: SettingsChange, after: (next: ProviderSettings) => string) {
    setBusy(true);
    setOutcome(NO_OUTCOME);
    try {
      const next = await adminApi.saveSettings(body);
      onSaved(next);
      setOutcome({ kind: 'done', text: after(next) });
    } catch (error) {
      setOutcome({ kind: 'failed', error });
    } finally {
      setBusy(false);
    }
  }

  function save(event: FormEvent) {
    event.preventDefault();
    if (!change || busy) return;
    void send(change, (next) => {
      setDraft(draftFrom(next));
      return t('ceo.saved');
    });
  }

  function remove(slot: KeySlot, owner: string) {
    const body: SettingsChange = slot === 'default' ? { defaultProvider: { apiKey: '' } } : { providerKeys: { [slot]: '' } };
    void send(body, () => {
      if (slot === 'default') edit({ apiKey: '' });
      else editKey(slot, '');
      return t('ceo.keyRemoved', undefined, { name: owner });
    });
  }

  const providers: readonly string[] = PROVIDERS.includes(settings.defaultProvider.provider as (typeof PROVIDERS)[number])
    ? PROVIDERS
    : [settings.defaultProvider.provider, ...PROVIDERS];
  const defaultOwner = t('ceo.defaultProviderTitle');

  return (
    // The service checks the addresses and says what is wrong; the browser's own check would hide that.
    <form className="ka-form" onSubmit={save} aria-busy={busy} noValidate>
      <fieldset className="ka-card">
        <legend>{t('ceo.defaultProviderTitle')}</legend>
        <p className="kw-dim ka-help">{t('ceo.defaultProviderHelp')}</p>
        <div className="ka-field">
          <label htmlFor={`${ids}-provider`}>{t('ceo.providerLabel')}</label>
          <select id={`${ids}-provider`} className="kw-select" value={draft.provider} onChange={(e) => edit({ provider: e.target.value })}>
            {providers.map((name) => (
              <option key={name} value={name}>
                {providerName(name, t)}
              </option>
            ))}
          </select>
        </div>
        <div className="ka-field">
          <label htmlFor={`${ids}-base`}>{t('ceo.baseUrlLabel')}</label>
          <input id={`${ids}-base`} className="kw-input" type="url" spellCheck={false} value={draft.baseUrl} onChange={(e) => edit({ baseUrl: e.target.value })} />
        </div>
        <div className="ka-field">
          <label htmlFor={`${ids}-model`}>{t('ceo.modelLabel')}</label>
          <input id={`${ids}-model`} className="kw-input" spellCheck={false} value={draft.model} onChange={(e) => edit({ model: e.target.value })} />
        </div>
        <KeyField
          label={t('ceo.apiKeyLabel')}
          owner={defaultOwner}
          saved={settings.defaultProvider}
          value={draft.apiKey}
          busy={busy}
          onChange={(apiKey) => edit({ apiKey })}
          onRemove={() => remove('default', defaultOwner)}
        />
      </fieldset>

      <fieldset className="ka-card">
        <legend>{t('ceo.providerKeysTitle')}</legend>
        <p className="kw-dim ka-help">{t('ceo.providerKeysHelp')}</p>
        {PROXIED_PROVIDERS.map((name) => (
          <KeyField
            key={name}
            label={providerName(name, t)}
            owner={providerName(name, t)}
            saved={settings.providerKeys[name] ?? { keySet: false, keyTail: '' }}
            value={draft.providerKeys[name]}
            busy={busy}
            onChange={(key) => editKey(name, key)}
            onRemove={() => remove(name, providerName(name, t))}
          />
        ))}
      </fieldset>

      <fieldset className="ka-card">
        <legend>{t('ceo.webSearchTitle')}</legend>
        <div className="ka-field">
          <label htmlFor={`${ids}-search`}>{t('ceo.webSearchLabel')}</label>
          <input
            id={`${ids}-search`}
            className="kw-input"
            type="url"
            spellCheck={false}
            aria-describedby={`${ids}-search-help`}
            value={draft.webSearchUrl}
            onChange={(e) => edit({ webSearchUrl: e.target.value })}
          />
        </div>
        <p id={`${ids}-search-help`} className="kw-dim ka-help">
          {t('ceo.webSearchHelp')}
        </p>
      </fieldset>

      <div className="ka-actions">
        <button type="submit" className="kw-btn kw-btn-accent" disabled={!change || busy}>
          {busy ? t('ceo.saving') : t('ceo.save')}
        </button>
        <OutcomeView outcome={outcome} />
      </div>
    </form>
  );
}
