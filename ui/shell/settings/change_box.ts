// The e-mail and password change boxes: one small state machine each. A code is requested first;
// the change itself is sent only with the code.

export type ChangeState = 'idle' | 'sending_code' | 'waiting_code' | 'verifying' | 'success' | 'error';

export type ChangeEvent =
  | { type: 'request' }
  | { type: 'requested' }
  | { type: 'verify' }
  | { type: 'verified'; ok: boolean };

export function nextChangeState(state: ChangeState, event: ChangeEvent): ChangeState {
  switch (event.type) {
    case 'request':
      return state === 'idle' || state === 'error' ? 'sending_code' : state;
    case 'requested':
      // The box waits for a code whatever the request's outcome: the code may still arrive.
      return state === 'sending_code' ? 'waiting_code' : state;
    case 'verify':
      return state === 'waiting_code' ? 'verifying' : state;
    case 'verified':
      if (state !== 'verifying') return state;
      return event.ok ? 'success' : 'error';
  }
}

/** The new address or password can be edited only before a code was asked for, or after a failure. */
export const valueEditable = (state: ChangeState) => state === 'idle' || state === 'error';
export const codeShown = (state: ChangeState) => state === 'waiting_code';
export const requestRunning = (state: ChangeState) => state === 'sending_code' || state === 'verifying';

export type ChangeButton = 'spinner' | 'verify' | 'request';

export function changeButton(state: ChangeState): ChangeButton {
  if (requestRunning(state)) return 'spinner';
  return state === 'waiting_code' ? 'verify' : 'request';
}

export function buttonDisabled(state: ChangeState, value: string, code: string): boolean {
  if (requestRunning(state) || !value) return true;
  return state === 'waiting_code' && !code.trim();
}

/** What pressing the button does in a state, or nothing. */
export function buttonAction(state: ChangeState, value: string, code: string): 'request' | 'verify' | null {
  if (buttonDisabled(state, value, code)) return null;
  if (state === 'waiting_code') return 'verify';
  return valueEditable(state) ? 'request' : null;
}
