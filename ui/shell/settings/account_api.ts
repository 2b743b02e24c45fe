// The account's companion calls made from the settings dialog; all carry the session token.
import { companionCall, companionErrorText, CompanionUnreachable } from '../../lib/companion';
import { readSession } from '../../lib/session';

export type AccountLoad = { ok: true; email: string } | { ok: false; error: string };

export async function loadAccount(): Promise<AccountLoad> {
  if (!readSession()) return { ok: false, error: 'Sin sesión' };
  try {
    const reply = await companionCall<{ user?: { email?: unknown } }>('/api/auth/me');
    const email = reply.body?.user?.email;
    if (!reply.ok) return { ok: false, error: companionErrorText(reply.status, reply.body) };
    if (typeof email !== 'string' || !email) return { ok: false, error: 'Respuesta sin correo' };
    return { ok: true, email };
  } catch (err) {
    return { ok: false, error: err instanceof Error ? err.message : String(err) };
  }
}

/** What a change call gave: accepted, or the reason it was not (a refusal or no service). */
export type ChangeReply = { ok: true } | { ok: false; error: string };

async function accepted(path: string, body?: unknown): Promise<ChangeReply> {
  try {
    const reply = await companionCall(path, { method: 'POST', body });
    if (reply.ok) return { ok: true };
    const error = companionErrorText(reply.status, reply.body);
    console.error(`Error en ${path}:`, error);
    return { ok: false, error };
  } catch (err) {
    const error = err instanceof CompanionUnreachable ? err.message : String(err);
    console.error(`Error en ${path}:`, error);
    return { ok: false, error };
  }
}

export const accountChanges = {
  requestEmailChange: (newEmail: string) => accepted('/api/request-email-change', { newEmail }),
  verifyEmailChange: (newEmail: string, code: string) => accepted('/api/verify-email-change', { newEmail, code }),
  requestPasswordChange: () => accepted('/api/request-password-change'),
  verifyPasswordChange: (newPassword: string, code: string) =>
    accepted('/api/verify-password-change', { newPassword, code }),
};
