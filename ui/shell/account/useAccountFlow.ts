import { useCallback, useState } from 'react';
import { useNavigate } from 'react-router';
import { answerErrorText, type CompanionReply } from '../../lib/companion';
import { useTimeouts } from './useTimeouts';

/** How long a confirmation stays on screen before the next one opens. */
export const CONFIRMATION_PAUSE_MS = 2000;

/** A navigation made after a pause, so that the message can be read first. */
export interface Redirect {
  to: string;
  afterMs: number;
  replace?: boolean;
}

/** What an answer means to the screen. */
export interface FlowOutcome {
  message: string;
  redirect?: Redirect;
  /** The form stays busy because the screen is about to be replaced. */
  stayBusy?: boolean;
}

export interface FlowRequest<T> {
  send: () => Promise<CompanionReply<T>>;
  read: (reply: CompanionReply<T>) => FlowOutcome;
  /** Shown when the service cannot be reached (or reading the answer fails). */
  unreachable: string;
}

/** Navigation after a pause; pending ones are dropped when the screen closes. */
export function useDelayedRedirect(): (redirect: Redirect) => void {
  const navigate = useNavigate();
  const later = useTimeouts();
  return useCallback(
    ({ to, afterMs, replace }: Redirect) => later(() => navigate(to, { replace }), afterMs),
    [later, navigate],
  );
}

/** A refused answer shows its own failure text, else the screen's `fallback`. */
export function refusal(body: unknown, fallback: string): FlowOutcome {
  return { message: answerErrorText(body) ?? fallback };
}

/** The usual reading: `accepted` for an accepted answer, else its refusal. */
export function acceptedOr<T>(accepted: FlowOutcome, fallback: string): (reply: CompanionReply<T>) => FlowOutcome {
  return (reply) => (reply.ok ? accepted : refusal(reply.body, fallback));
}

/** One account form's round trip: busy while waiting, then a message and maybe a redirect. */
export function useAccountFlow() {
  const redirectLater = useDelayedRedirect();
  const [message, setMessage] = useState('');
  const [working, setWorking] = useState(false);

  async function submit<T>(request: FlowRequest<T>): Promise<void> {
    setMessage('');
    setWorking(true);
    let outcome: FlowOutcome;
    try {
      outcome = request.read(await request.send());
    } catch {
      outcome = { message: request.unreachable };
    }
    setMessage(outcome.message);
    if (outcome.redirect) redirectLater(outcome.redirect);
    if (!outcome.stayBusy) setWorking(false);
  }

  /** Shows a message without sending anything (a check made before the request). */
  const show = setMessage;

  return { message, working, submit, show };
}
