// Every key the interface keeps in the web view's storage. Nothing else is ever written there.
export const STORAGE_KEYS = {
  token: 'kelt_token',
  role: 'kelt_role',
  theme: 'kelt_theme',
  onboardingCompleted: 'kelt_onboarding_completed',
  modelsPath: 'kelt_models_path',
  mcpServers: 'kelt_mcp_servers',
  // Panel sizes of the workspace (bottom panel height and shown flag, sidebar width), so a reload keeps them.
  layout: 'kelt_layout',
} as const;

export type StorageKey = (typeof STORAGE_KEYS)[keyof typeof STORAGE_KEYS];

export const ALL_STORAGE_KEYS: readonly StorageKey[] = Object.values(STORAGE_KEYS);

export type StoreKind = 'persistent' | 'window';

export function storeOf(kind: StoreKind): Storage {
  return kind === 'persistent' ? window.localStorage : window.sessionStorage;
}

export function readKey(key: StorageKey, kind: StoreKind = 'persistent'): string | null {
  try {
    return storeOf(kind).getItem(key);
  } catch {
    return null;
  }
}

export function writeKey(key: StorageKey, value: string, kind: StoreKind = 'persistent'): void {
  storeOf(kind).setItem(key, value);
}

export function removeKey(key: StorageKey, kind: StoreKind = 'persistent'): void {
  try {
    storeOf(kind).removeItem(key);
  } catch {
    // A store that cannot be reached holds nothing to remove.
  }
}
