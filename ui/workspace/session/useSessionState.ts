import { useSyncExternalStore } from 'react';
import type { ProjectSession, SessionState } from './session_api';

/** The session's current snapshot; re-renders on every change. */
export function useSessionState(session: ProjectSession): SessionState {
  return useSyncExternalStore(session.subscribe, session.getState, session.getState);
}
