// What the answer's links and code blocks do, shared with every block through context so that
// blocks already rendered need not render again when the host passes new callbacks.
import { createContext, useContext, useLayoutEffect, useMemo, useRef } from 'react';

export interface AnswerActions {
  openLink: (url: string) => void;
  /** Pictures load only in answers made to show one (the image command's); elsewhere an address
   * written by the model could carry the conversation to any server just by being fetched. */
  showPictures: boolean;
  /** Absent when the host has nowhere to insert code. */
  insertCode?: (code: string) => void;
}

export const AnswerActionsContext = createContext<AnswerActions>({ openLink: () => {}, showPictures: false });

export function useAnswerActions(): AnswerActions {
  return useContext(AnswerActionsContext);
}

/** Stable actions that always call the latest callbacks. */
export function useStableActions(
  onOpenLink?: (url: string) => void,
  onInsertCode?: (code: string) => void,
  showPictures = false,
): AnswerActions {
  const latest = useRef({ onOpenLink, onInsertCode });
  useLayoutEffect(() => {
    latest.current = { onOpenLink, onInsertCode };
  });
  const canInsert = onInsertCode !== undefined;
  return useMemo(
    () => ({
      openLink: (url: string) => latest.current.onOpenLink?.(url),
      insertCode: canInsert ? (code: string) => latest.current.onInsertCode?.(code) : undefined,
      showPictures,
    }),
    [canInsert, showPictures],
  );
}
