// Checkpoints in the project's `.kelt/checkpoints/`: written whole on every change, read back for
// undo, and pruned to the newest ones within the limits. The folder listing is the index: a file
// that goes missing or breaks takes only itself with it.
import type { FileNode, FileStatus } from '../../lib/types';
import { ensureDataFolderIgnored } from '../semantic/index_file';
import {
  CHECKPOINT_LIMITS,
  CheckpointError,
  checkpointFolder,
  checkpointPath,
  checkpointText,
  isCheckpointId,
  parseCheckpoint,
  type Checkpoint,
  type CheckpointRef,
} from './checkpoint_file';
import type { CheckpointTexts } from './texts';

/** The host's file commands (the bridge in the product). */
export interface CheckpointHost {
  readFileContent(path: string): Promise<string>;
  saveFileContent(path: string, content: string): Promise<unknown>;
  deleteFile(path: string): Promise<unknown>;
  getFileStatus(path: string): Promise<FileStatus>;
  getDirectoryTree(path: string, depth: number): Promise<FileNode[]>;
}

export type CheckpointLimits = typeof CHECKPOINT_LIMITS;

const MB = 1024 * 1024;

export async function saveCheckpoint(
  host: CheckpointHost,
  projectPath: string,
  checkpoint: Checkpoint,
  texts: CheckpointTexts,
  limits: CheckpointLimits = CHECKPOINT_LIMITS,
): Promise<void> {
  const text = checkpointText(checkpoint);
  if (new TextEncoder().encode(text).length > limits.bytes) throw new CheckpointError(texts.tooLarge(Math.round(limits.bytes / MB)));
  await host.saveFileContent(checkpointPath(projectPath, checkpoint.id), text);
  await ensureDataFolderIgnored(host, projectPath);
  try {
    await pruneCheckpoints(host, projectPath, checkpoint.id, limits);
  } catch (error) {
    console.error('No se pudieron podar los puntos de restauración:', error);
  }
}

/** Keeps `keep` and then the newest that fit the limits; once one does not fit, older ones go too. */
export async function pruneCheckpoints(host: CheckpointHost, projectPath: string, keep: string, limits: CheckpointLimits): Promise<void> {
  const listed = await host.getDirectoryTree(checkpointFolder(projectPath), 0);
  const ids = listed
    .filter((node) => !node.is_dir && node.name.endsWith('.json'))
    .map((node) => node.name.slice(0, -'.json'.length))
    .filter((id) => isCheckpointId(id) && id !== keep)
    .sort()
    .reverse();
  const sizeOf = (id: string) => host.getFileStatus(checkpointPath(projectPath, id)).then((s) => s.size_bytes, () => 0);
  let count = 1;
  let bytes = await sizeOf(keep);
  let full = false;
  for (const id of ids) {
    const size = await sizeOf(id);
    full ||= count + 1 > limits.count || bytes + size > limits.bytes;
    if (full) {
      await host.deleteFile(checkpointPath(projectPath, id));
    } else {
      count++;
      bytes += size;
    }
  }
}

export async function loadCheckpoint(host: CheckpointHost, ref: CheckpointRef, texts: CheckpointTexts): Promise<Checkpoint> {
  const path = checkpointPath(ref.project, ref.id);
  if (!isCheckpointId(ref.id)) throw new CheckpointError(texts.damaged(path));
  const present = await host.getFileStatus(path).then(() => true, () => false);
  if (!present) throw new CheckpointError(texts.missing);
  let text: string;
  try {
    text = await host.readFileContent(path);
  } catch {
    throw new CheckpointError(texts.damaged(path));
  }
  const checkpoint = parseCheckpoint(text, texts.damaged(path));
  if (checkpoint.id !== ref.id) throw new CheckpointError(texts.damaged(path));
  return checkpoint;
}
