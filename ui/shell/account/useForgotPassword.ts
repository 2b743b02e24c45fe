import { accountApi, answerText } from '../../lib/companion';
import { withEmail } from './routes_with_email';
import { useAccountFlow } from './useAccountFlow';

export const RECOVERY_SENT = 'Protocolo de recuperación enviado.';
export const RECOVERY_UNREACHABLE = 'Fallo en la comunicación con el núcleo central.';
export const RESET_DELAY_MS = 3000;

/** The forgotten-password request shared by the login's recovery box and its own screen. */
export function useForgotPassword() {
  const { message, working, submit: send } = useAccountFlow();

  const submit = (email: string) =>
    send({
      send: () => accountApi.forgotPassword(email),
      // The answer's message is shown whatever the status, so that the screen never tells
      // whether an address has an account.
      read: (reply) => ({
        message: answerText(reply.body, 'message') ?? RECOVERY_SENT,
        redirect: reply.ok ? { to: withEmail('/reset-password', email), afterMs: RESET_DELAY_MS } : undefined,
      }),
      unreachable: RECOVERY_UNREACHABLE,
    });

  return { message, working, submit };
}
