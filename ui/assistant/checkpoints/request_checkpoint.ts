// The checkpoint of one agent request, filled as the request writes files. A file's earlier text
// is kept once, at the request's first write to it; later writes only move the hash of what the
// request left there. Nothing is written to disk until the request changes a file.
import { errorText } from '../../lib/bridge';
import { isInsideFolder, resolveLexically } from '../agent/project_bounds';
import { CheckpointError, checkpointFolder, newCheckpointId, textHash, type Checkpoint, type CheckpointRef } from './checkpoint_file';
import { saveCheckpoint, type CheckpointHost, type CheckpointLimits } from './checkpoint_store';
import type { CheckpointTexts } from './texts';

const REQUEST_SHOWN = 200;

export interface RequestCheckpoint {
  readonly ref: CheckpointRef;
  /** Call before the request writes `text` to `path`; throws when the earlier state cannot be kept. */
  beforeWrite(path: string, text: string): Promise<void>;
  hasFiles(): boolean;
  /** Called after every change that reached the disk. */
  onRecorded(listener: () => void): void;
}

export interface CheckpointSetup {
  host: CheckpointHost;
  texts(): CheckpointTexts;
  limits?: CheckpointLimits;
  now?(): Date;
}

export function beginCheckpoint(setup: CheckpointSetup, projectPath: string, requestText: string): RequestCheckpoint {
  const { host } = setup;
  const created = setup.now?.() ?? new Date();
  let checkpoint: Checkpoint = {
    version: 1,
    id: newCheckpointId(created),
    created: created.toISOString(),
    request: requestText.slice(0, REQUEST_SHOWN),
    files: [],
  };
  const listeners: (() => void)[] = [];
  // An accepted review and the agent's own write may overlap: records go one after another.
  let queue: Promise<unknown> = Promise.resolve();

  async function record(rawPath: string, text: string) {
    const path = resolveLexically(rawPath) ?? rawPath;
    if (!projectPath || isInsideFolder(path, checkpointFolder(projectPath))) return;
    const after = textHash(text);
    const known = checkpoint.files.find((f) => f.path === path);
    let files;
    if (known) {
      if (known.after === after) return;
      files = checkpoint.files.map((f) => (f === known ? { ...f, after } : f));
    } else {
      const status = await host.getFileStatus(path).catch(() => null);
      let before: string | null = null;
      if (status) {
        try {
          before = await host.readFileContent(path);
        } catch (error) {
          throw new CheckpointError(setup.texts().notKept(path, errorText(error)));
        }
      }
      files = [...checkpoint.files, { path, before, after }];
    }
    const next = { ...checkpoint, files };
    await saveCheckpoint(host, projectPath, next, setup.texts(), setup.limits);
    checkpoint = next;
    for (const listener of listeners) listener();
  }

  return {
    ref: { project: projectPath, id: checkpoint.id },
    beforeWrite(path, text) {
      const done = queue.then(() => record(path, text));
      queue = done.catch(() => {});
      return done;
    },
    hasFiles: () => checkpoint.files.length > 0,
    onRecorded: (listener) => void listeners.push(listener),
  };
}
