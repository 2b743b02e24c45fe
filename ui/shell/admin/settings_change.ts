// The provider form's draft and the change it asks the service for. Keys are never read back:
// every key field starts empty and only what the administrator typed is sent.
import { PROXIED_PROVIDERS, type ProviderSettings, type ProxiedProvider, type SettingsChange } from './admin_api';

export interface SettingsDraft {
  provider: string;
  baseUrl: string;
  model: string;
  apiKey: string;
  providerKeys: Record<ProxiedProvider, string>;
  webSearchUrl: string;
}

export function draftFrom(settings: ProviderSettings): SettingsDraft {
  const { provider, baseUrl, model } = settings.defaultProvider;
  return {
    provider,
    baseUrl,
    model,
    apiKey: '',
    providerKeys: Object.fromEntries(PROXIED_PROVIDERS.map((name) => [name, ''])) as Record<ProxiedProvider, string>,
    webSearchUrl: settings.webSearchUrl,
  };
}

// A blank key field means "keep the saved key": the service would read blanks as "remove it",
// which only the Remove button may ask for.
const typedKey = (text: string) => text.trim() || undefined;

function changedText(saved: string, draft: string): string | undefined {
  const text = draft.trim();
  return text === saved ? undefined : text;
}

function withoutUndefined<T extends object>(fields: T): Partial<T> | undefined {
  const kept = Object.entries(fields).filter(([, value]) => value !== undefined);
  return kept.length > 0 ? (Object.fromEntries(kept) as Partial<T>) : undefined;
}

/** The members that differ from what is saved, or null when there is nothing to save. */
export function settingsChange(saved: ProviderSettings, draft: SettingsDraft): SettingsChange | null {
  const change = withoutUndefined({
    defaultProvider: withoutUndefined({
      provider: draft.provider === saved.defaultProvider.provider ? undefined : draft.provider,
      baseUrl: changedText(saved.defaultProvider.baseUrl, draft.baseUrl),
      model: changedText(saved.defaultProvider.model, draft.model),
      apiKey: typedKey(draft.apiKey),
    }),
    providerKeys: withoutUndefined(
      Object.fromEntries(PROXIED_PROVIDERS.map((name) => [name, typedKey(draft.providerKeys[name])])),
    ),
    webSearchUrl: changedText(saved.webSearchUrl, draft.webSearchUrl),
  });
  return change ?? null;
}
