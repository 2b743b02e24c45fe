// The one pending review of a proposed change, and the editor's diff view for it.
import { refreshStatus } from './disk_sync';
import type { SessionCore } from './session_core';
import { baseName } from './texts';

export function exitShownReview(core: SessionCore) {
  if (!core.reviewShown) return;
  core.deps.editor()?.exitReviewMode();
  core.reviewShown = false;
}

export function showPendingReview(core: SessionCore, path: string) {
  const review = core.state().review;
  const editor = core.deps.editor();
  if (!review || review.path !== path || !editor || !core.showsEditor(path)) return;
  editor.setReviewMode(review.originalCode, review.newCode);
  core.reviewShown = true;
}

export function proposeReview(core: SessionCore, path: string, originalCode: string, newCode: string) {
  const previous = core.state().review;
  if (core.reviewShown && previous && previous.path !== path) {
    // The replaced proposal was on screen: its file goes back to what it was.
    const editor = core.deps.editor();
    editor?.exitReviewMode();
    editor?.setContent(previous.originalCode);
    core.reviewShown = false;
  }
  core.set({ review: { active: true, path, originalCode, newCode } });
  showPendingReview(core, path);
}

export async function acceptReview(core: SessionCore) {
  const review = core.state().review;
  if (!review) return;
  // While the diff is shown, the user may have rejected single changes in it: the document holds
  // what was kept.
  const text = core.reviewShown ? (core.deps.editor()?.getContent() ?? review.newCode) : review.newCode;
  try {
    // Not keeping the earlier state must not cost the user the change they accepted.
    await core.deps.beforeReviewWrite?.(review, text).catch((err) => console.error('Punto de restauración no guardado:', err));
    await core.deps.host.saveFileContent(review.path, text);
  } catch (err) {
    console.error('Error guardando cambios revisados:', err);
    return;
  }
  if (core.reviewShown) exitShownReview(core);
  else if (core.showsEditor(review.path)) core.deps.editor()?.setContent(text);
  core.buffers.delete(review.path);
  core.set({ review: null, dirty: core.withDirty(review.path, false) });
  if (core.state().tabs.some((t) => t.path === review.path)) await refreshStatus(core, review.path);
  core.deps.postToChat({ role: 'ai', text: core.texts().reviewAccepted(baseName(review.path)) });
  core.deps.onSaved?.(review.path, text);
}

export function rejectReview(core: SessionCore) {
  const review = core.state().review;
  if (!review) return;
  if (core.reviewShown) {
    const editor = core.deps.editor();
    editor?.exitReviewMode();
    editor?.setContent(review.originalCode);
    core.reviewShown = false;
  }
  core.set({ review: null });
  core.deps.postToChat({ role: 'ai', text: core.texts().reviewRejected(baseName(review.path)) });
}
