import { useSyncExternalStore } from 'react';
import type { TerminalSession, TerminalState } from './terminal_session';

/** The terminal's current snapshot; re-renders on every change. */
export function useTerminalState(session: TerminalSession): TerminalState {
  return useSyncExternalStore(session.subscribe, session.getState, session.getState);
}
