// Undoing one request's changes: every file goes back to its text from before the request, files
// the request created are removed. A file the user changed since (on disk, or unsaved in the
// editor) stops the undo until the user confirms.
import { errorText } from '../../lib/bridge';
import { CheckpointError, textHash, type CheckpointEntry, type CheckpointRef } from './checkpoint_file';
import { loadCheckpoint, type CheckpointHost } from './checkpoint_store';
import type { CheckpointTexts } from './texts';

export type UndoOutcome =
  /** Nothing was touched: these files changed after the request. */
  | { kind: 'changed'; paths: string[] }
  | { kind: 'undone'; restored: string[]; removed: string[]; failed: { path: string; error: string }[] }
  | { kind: 'failed'; error: string };

export interface UndoOptions {
  confirmed: boolean;
  /** Files with unsaved edits in the editor. */
  unsaved: ReadonlySet<string>;
}

const UNREADABLE = Symbol('unreadable');

/** The file's text now; null when it does not exist. */
async function currentText(host: CheckpointHost, path: string): Promise<string | null | typeof UNREADABLE> {
  const status = await host.getFileStatus(path).catch(() => null);
  if (!status) return null;
  return host.readFileContent(path).catch(() => UNREADABLE);
}

type Step = { entry: CheckpointEntry; changed: boolean };

/** The files that need work, each marked when it is no longer what the request left. */
async function plan(host: CheckpointHost, files: CheckpointEntry[], unsaved: ReadonlySet<string>): Promise<Step[]> {
  const steps: Step[] = [];
  for (const entry of files) {
    const now = await currentText(host, entry.path);
    if (now === entry.before && !unsaved.has(entry.path)) continue; // already as before
    const asLeft = now !== UNREADABLE && now !== null && textHash(now) === entry.after;
    steps.push({ entry, changed: !asLeft || unsaved.has(entry.path) });
  }
  return steps;
}

export async function undoCheckpoint(host: CheckpointHost, ref: CheckpointRef, texts: CheckpointTexts, options: UndoOptions): Promise<UndoOutcome> {
  let steps: Step[];
  try {
    const checkpoint = await loadCheckpoint(host, ref, texts);
    steps = await plan(host, checkpoint.files, options.unsaved);
  } catch (error) {
    return { kind: 'failed', error: error instanceof CheckpointError ? error.message : errorText(error) };
  }
  const changed = steps.filter((s) => s.changed).map((s) => s.entry.path);
  if (changed.length && !options.confirmed) return { kind: 'changed', paths: changed };

  const outcome = { kind: 'undone' as const, restored: [] as string[], removed: [] as string[], failed: [] as { path: string; error: string }[] };
  for (const { entry } of steps) {
    try {
      if (entry.before === null) {
        // A created file the user already removed is as it was before the request.
        const present = await host.getFileStatus(entry.path).then(() => true, () => false);
        if (present) await host.deleteFile(entry.path);
        outcome.removed.push(entry.path);
      } else {
        await host.saveFileContent(entry.path, entry.before);
        outcome.restored.push(entry.path);
      }
    } catch (error) {
      outcome.failed.push({ path: entry.path, error: errorText(error) });
    }
  }
  return outcome;
}
