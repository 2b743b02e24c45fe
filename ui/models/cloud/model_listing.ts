// Listing an entry's models from the provider, falling back to its built-in models.
import { fetchCompatibleModelIds, fetchGeminiModelIds } from '../../assistant/providers/key_checks';
import type { ModelEntry, ProviderEntry } from './catalogue';
import { chatIdsOf, listingBase, modelEntryFor } from './catalogue_rules';
import { logFailure } from './log';

export interface ListingRequests {
  geminiIds(key: string): Promise<string[]>;
  compatibleIds(baseUrl: string, key: string, name: string): Promise<string[]>;
}

export const providerListing: ListingRequests = {
  geminiIds: fetchGeminiModelIds,
  compatibleIds: fetchCompatibleModelIds,
};

/**
 * The entry's models as the account sees them. Anthropic's are the built-in ones; a failed listing
 * gives the built-in ones; an empty result means "nothing usable found" (the caller keeps its list).
 */
export async function listEntryModels(entry: ProviderEntry, key: string, requests: ListingRequests = providerListing): Promise<ModelEntry[]> {
  if (entry.id === 'anthropic') return entry.models;
  let ids: string[];
  try {
    ids = entry.id === 'gemini' ? await requests.geminiIds(key) : await requests.compatibleIds(listingBase(entry), key, entry.name);
  } catch (error) {
    logFailure(`Error fetching models directly for ${entry.name}:`, error);
    return entry.models;
  }
  return chatIdsOf(entry, ids).map((id) => modelEntryFor(entry, id));
}
