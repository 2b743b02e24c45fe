// The session: token and role, kept either in the persistent store ("Mantener sesión abierta")
// or in the window-session store. Every reader goes through readSession().
import { readKey, removeKey, STORAGE_KEYS, writeKey, type StoreKind } from './storage_keys';

export interface Session {
  token: string;
  role: string;
}

export const DEFAULT_ROLE = 'USER';
export const ADMIN_ROLE = 'CEO';

const LOOKUP_ORDER: readonly StoreKind[] = ['persistent', 'window'];

/** The persistent store is asked first, then the window-session store. */
export function readSession(): Session | null {
  for (const kind of LOOKUP_ORDER) {
    const token = readKey(STORAGE_KEYS.token, kind);
    if (token) return { token, role: readKey(STORAGE_KEYS.role, kind) || DEFAULT_ROLE };
  }
  return null;
}

/**
 * Stores a new session. The other store is emptied first, so that an older session left there
 * cannot shadow the new one in the lookup.
 */
export function writeSession(session: Session, keepSignedIn: boolean): void {
  const target: StoreKind = keepSignedIn ? 'persistent' : 'window';
  clearSession();
  writeKey(STORAGE_KEYS.token, session.token, target);
  writeKey(STORAGE_KEYS.role, session.role, target);
}

/** Logout's part on storage: neither store keeps the token or the role. */
export function clearSession(): void {
  for (const kind of LOOKUP_ORDER) {
    removeKey(STORAGE_KEYS.token, kind);
    removeKey(STORAGE_KEYS.role, kind);
  }
}

export function hasSession(): boolean {
  return readSession() !== null;
}

export function isAdminSession(session: Session | null = readSession()): boolean {
  return session !== null && session.role === ADMIN_ROLE;
}
