// The setup screen's real collaborators: the native key command, the provider requests and the
// provider layer's switch and orchestrator list.
import { resolveKey } from '../../assistant/providers/keys';
import { checkProviderKey, type KeyCheckKind } from '../../assistant/providers/key_checks';
import { setupProvider, toggleEnabledAiConfig } from '../../assistant/providers/setup_provider';
import { providerStore } from '../../assistant/providers/store';
import { commands } from '../../lib/bridge';
import { cloudProviders, servingId, type ProviderEntry } from './catalogue';
import { listingBase } from './catalogue_rules';
import { listEntryModels } from './model_listing';
import type { SetupDeps } from './setup_controller';
import type { CloudTexts } from './texts';

/** Antigravity keys are Gemini keys, so Gemini answers for them. */
export const checkKind = (entry: ProviderEntry): KeyCheckKind => {
  const id = servingId(entry.id);
  return id === 'gemini' || id === 'anthropic' ? id : 'compatible';
};

export function providerSetupDeps(texts: () => CloudTexts): SetupDeps {
  return {
    catalogue: cloudProviders(),
    activeRecord: () => providerStore.get().activeRecord,
    enabledAiConfigs: () => providerStore.get().enabledAiConfigs,
    readStoredKey: async () => {
      const key = await commands.getAiApiKey();
      return typeof key === 'string' ? key : '';
    },
    listModels: (entry, key) => listEntryModels(entry, key),
    checkKey: (entry, key) => checkProviderKey(checkKind(entry), key, listingBase(entry)),
    resolveKey,
    setupProvider,
    toggleEnabledAiConfig,
    alert: (message) => window.alert(message),
    texts,
  };
}
