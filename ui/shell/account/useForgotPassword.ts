import { useState } from 'react';
import { useNavigate } from 'react-router';
import { accountApi } from '../../lib/companion';
import { withEmail } from './routes_with_email';
import { useTimeouts } from './useTimeouts';

export const RECOVERY_SENT = 'Protocolo de recuperación enviado.';
export const RECOVERY_UNREACHABLE = 'Fallo en la comunicación con el núcleo central.';
export const RESET_DELAY_MS = 3000;

/** The forgotten-password request shared by the login's recovery box and its own screen. */
export function useForgotPassword() {
  const navigate = useNavigate();
  const later = useTimeouts();
  const [message, setMessage] = useState('');
  const [working, setWorking] = useState(false);

  async function submit(email: string) {
    setWorking(true);
    setMessage('');
    try {
      const reply = await accountApi.forgotPassword(email);
      // The answer's message is shown whatever the status, so that the screen never tells
      // whether an address has an account.
      const text = reply.body && typeof reply.body.message === 'string' && reply.body.message ? reply.body.message : RECOVERY_SENT;
      setMessage(text);
      if (reply.ok) later(() => navigate(withEmail('/reset-password', email)), RESET_DELAY_MS);
    } catch {
      setMessage(RECOVERY_UNREACHABLE);
    } finally {
      setWorking(false);
    }
  }

  return { message, working, submit };
}
