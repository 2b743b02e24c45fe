// Checkpoints of agent requests: one per request, the agent's reviews attributed to the request
// that proposed them (they are written only when the user accepts, possibly much later), and undo.
import { commands } from '../../lib/bridge';
import type { CheckpointRef } from './checkpoint_file';
import type { CheckpointHost } from './checkpoint_store';
import { beginCheckpoint, type CheckpointSetup, type RequestCheckpoint } from './request_checkpoint';
import type { CheckpointTexts } from './texts';
import { undoCheckpoint, type UndoOptions, type UndoOutcome } from './undo';

export interface ReviewIdentity {
  path: string;
  originalCode: string;
  newCode: string;
}

export interface Checkpoints {
  begin(projectPath: string, requestText: string): RequestCheckpoint;
  /** The request of `checkpoint` proposed this review. */
  proposed(checkpoint: RequestCheckpoint, review: ReviewIdentity): void;
  /** Before an accepted review writes `text`: the proposing request keeps the file's present text. */
  beforeReviewWrite(review: ReviewIdentity, text: string): Promise<void>;
  undo(ref: CheckpointRef, options: UndoOptions): Promise<UndoOutcome>;
  texts(): CheckpointTexts;
}

export const bridgeCheckpointHost: CheckpointHost = {
  readFileContent: (path) => commands.readFileContent(path),
  saveFileContent: (path, content) => commands.saveFileContent(path, content),
  deleteFile: (path) => commands.deleteFile(path),
  getFileStatus: (path) => commands.getFileStatus(path),
  getDirectoryTree: (path, depth) => commands.getDirectoryTree(path, depth),
};

export function createCheckpoints(setup: CheckpointSetup): Checkpoints {
  // The session holds one review at a time, and a newer proposal for a path replaces the older.
  const proposals = new Map<string, { review: ReviewIdentity; checkpoint: RequestCheckpoint }>();
  return {
    begin: (projectPath, requestText) => beginCheckpoint(setup, projectPath, requestText),
    proposed(checkpoint, review) {
      proposals.set(review.path, { review: { ...review }, checkpoint });
    },
    async beforeReviewWrite(review, text) {
      const proposal = proposals.get(review.path);
      // The same path with other texts is someone else's proposal (the editor's edit box).
      if (!proposal || proposal.review.originalCode !== review.originalCode || proposal.review.newCode !== review.newCode) return;
      proposals.delete(review.path);
      await proposal.checkpoint.beforeWrite(review.path, text);
    },
    undo: (ref, options) => undoCheckpoint(setup.host, ref, setup.texts(), options),
    texts: () => setup.texts(),
  };
}
