// The routing keys as the settings dialog's "Proveedores Cloud" tab keeps them: one per provider
// in the secure credential store. Keys that earlier versions left in the web view's storage are
// moved into the store the first time the tab is drawn.
import { routingKeyAccount, type RoutingProvider } from '../../assistant/routing/routing_keys';
import { commands, errorText, isDesktop } from '../../lib/bridge';
import { logFailure } from './log';

export interface RoutingRow {
  provider: RoutingProvider;
  title: string;
  keyPrefix: string;
}

export const ROUTING_ROWS: RoutingRow[] = [
  { provider: 'groq', title: 'Groq', keyPrefix: 'gsk_' },
  { provider: 'anthropic', title: 'Anthropic (Claude)', keyPrefix: 'sk-ant-' },
  { provider: 'gemini', title: 'Google Gemini', keyPrefix: 'AIza' },
  { provider: 'openrouter', title: 'OpenRouter', keyPrefix: 'sk-or-v1-' },
  { provider: 'openai', title: 'OpenAI', keyPrefix: 'sk-' },
];

export type RoutingKeyValues = Record<RoutingProvider, string>;

export interface SecureStore {
  get(account: string): Promise<string>;
  save(account: string, secret: string): Promise<void>;
  remove(account: string): Promise<void>;
}

export interface LegacyStorage {
  getItem(key: string): string | null;
  removeItem(key: string): void;
}

export interface RoutingKeyDeps {
  store: SecureStore;
  legacy: LegacyStorage;
  /** Web mode: native commands fail at once, so keys live in memory for the life of the page. */
  webMode: boolean;
}

export const NOT_FOUND = 'No matching entry found in secure storage';

const nativeStore: SecureStore = {
  get: async (account) => {
    const secret = await commands.getSecureCredential(account);
    return typeof secret === 'string' ? secret : '';
  },
  save: async (account, secret) => {
    await commands.saveSecureCredential(account, secret);
  },
  remove: async (account) => {
    await commands.deleteSecureCredential(account);
  },
};

const pageMemory = new Map<string, string>();

export function routingKeyDeps(): RoutingKeyDeps {
  return { store: nativeStore, legacy: window.localStorage, webMode: !isDesktop() };
}

export function clearPageMemory(): void {
  pageMemory.clear();
}

async function loadOne(provider: RoutingProvider, deps: RoutingKeyDeps): Promise<string> {
  const account = routingKeyAccount(provider);
  if (deps.webMode) return pageMemory.get(account) ?? '';
  let secret = '';
  try {
    secret = await deps.store.get(account);
  } catch (error) {
    logFailure('Error leyendo la clave de enrutamiento:', error);
    return '';
  }
  if (secret) return secret;
  const legacy = deps.legacy.getItem(account);
  if (!legacy) return '';
  try {
    await deps.store.save(account, legacy);
  } catch (error) {
    // The old copy stays where it was until the store takes it.
    logFailure('Error moviendo la clave de enrutamiento al almacén seguro:', error);
    return '';
  }
  deps.legacy.removeItem(account);
  return legacy;
}

/** The five routing keys, read afresh (and moved out of the web view's storage once). */
export async function loadRoutingKeys(deps: RoutingKeyDeps = routingKeyDeps()): Promise<RoutingKeyValues> {
  const values = await Promise.all(ROUTING_ROWS.map((row) => loadOne(row.provider, deps)));
  return Object.fromEntries(ROUTING_ROWS.map((row, i) => [row.provider, values[i]])) as RoutingKeyValues;
}

/** Stores a non-empty key, removes the key for an empty value; a failure is thrown as its text. */
export async function saveRoutingKey(provider: RoutingProvider, value: string, deps: RoutingKeyDeps = routingKeyDeps()): Promise<void> {
  const account = routingKeyAccount(provider);
  if (deps.webMode) {
    if (value) pageMemory.set(account, value);
    else pageMemory.delete(account);
    return;
  }
  try {
    if (value) await deps.store.save(account, value);
    else await deps.store.remove(account);
  } catch (error) {
    const text = errorText(error);
    if (!value && text === NOT_FOUND) return;
    throw new Error(text);
  }
}
