// The key sentinel: a record whose apiKey is "__keychain__" has its key in the secure store. The
// stored key is read once at start and kept in memory; every request swaps the sentinel for it,
// so the sentinel itself never leaves the interface.
import { commands } from '../../lib/bridge';
import { providerStore } from './store';

export const KEY_SENTINEL = '__keychain__';

/** Reads the stored key once (a failure counts as an empty key) and keeps it in memory. */
export async function loadStoredKey(): Promise<string> {
  let key = '';
  try {
    const answer = await commands.getAiApiKey();
    key = typeof answer === 'string' ? answer : '';
  } catch {
    key = '';
  }
  providerStore.set({ storedKey: key });
  return key;
}

/** The key to send: the record's key with the sentinel replaced by the stored key. */
export function resolveKey(apiKey: string | undefined | null): string {
  if (!apiKey) return '';
  return apiKey === KEY_SENTINEL ? providerStore.get().storedKey : apiKey;
}
