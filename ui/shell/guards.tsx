import type { ReactNode } from 'react';
import { Navigate } from 'react-router';
import { isAdminSession, readSession, type Session } from '../lib/session';

/** Where a guarded route sends the user instead, or null to show the screen. */
export function sessionGuardRedirect(session: Session | null): string | null {
  return session ? null : '/login';
}

export function adminGuardRedirect(session: Session | null): string | null {
  return isAdminSession(session) ? null : '/login';
}

// The guards test presence only: whether the token is still valid is the service's to say.
export function RequireSession({ children }: { children: ReactNode }) {
  const to = sessionGuardRedirect(readSession());
  return to ? <Navigate to={to} replace /> : <>{children}</>;
}

export function RequireAdmin({ children }: { children: ReactNode }) {
  const to = adminGuardRedirect(readSession());
  return to ? <Navigate to={to} replace /> : <>{children}</>;
}
