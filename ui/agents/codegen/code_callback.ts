// Where each generated version of the target goes in the editor. A buffer with the user's own
// unsaved edits is never replaced in silence: the code arrives as a review to accept or reject.
import type { PendingReview } from '../../workspace/session/session_api';

export interface EditorSide {
  activeFile(): string | null;
  isDirty(path: string): boolean;
  review(): PendingReview | null;
  /** The editor's text, or null without an editor. */
  editorText(): string | null;
  proposeReview(path: string, originalCode: string, newCode: string): Promise<void>;
  /** Replaces the buffer and marks the active file as changed. */
  putCode(text: string): void;
}

/** The code callback for one run of the loop on `targetPath`. */
export function codeCallbackFor(side: EditorSide, targetPath: string): (code: string) => void {
  // What this run last put into the buffer: an edit marked by it is not the user's.
  let placed: string | null = null;
  return (code) => {
    // Another file is shown now: its buffer is not the target's. The disk check reloads a clean
    // target and flags one with edits.
    if (side.activeFile() !== targetPath) return;
    const review = side.review();
    if (review && review.path === targetPath) {
      void side.proposeReview(targetPath, review.originalCode, code);
      return;
    }
    const text = side.editorText();
    if (side.isDirty(targetPath) && text !== null && text !== placed) {
      void side.proposeReview(targetPath, text, code);
      return;
    }
    placed = code;
    side.putCode(code);
  };
}
