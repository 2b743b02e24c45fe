// Start of the model layer: the active record, then the stored key, then the model listing.
import { commands } from '../../lib/bridge';
import { loadStoredKey, resolveKey } from './keys';
import { LISTED_PROVIDERS, listProviderModels } from './listing';
import { defaultRecord, providerStore } from './store';
import type { ProviderRecord } from './types';

function isRecord(value: unknown): value is ProviderRecord {
  return !!value && typeof value === 'object' && !Array.isArray(value);
}

/** Reads the active record (the built-in default stays on failure) and the stored key. */
export async function initProviders(): Promise<void> {
  try {
    const stored = await commands.getAiConfig();
    providerStore.set({ activeRecord: isRecord(stored) ? { ...defaultRecord(), ...stored } : defaultRecord() });
  } catch (error) {
    console.error('Error cargando configuración de IA:', error);
  }
  await loadStoredKey();
  const record = providerStore.get().activeRecord;
  const key = resolveKey(record.apiKey);
  if (key && LISTED_PROVIDERS.includes(record.provider)) await listProviderModels(record, key);
}
