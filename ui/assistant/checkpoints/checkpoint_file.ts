// One checkpoint as kept on disk: `.kelt/checkpoints/{id}.json` in the project, holding for every
// file an agent request changed its text from before the request's first write to it, and a hash
// of what the request last wrote there (to notice the user's later edits).
import { pathInFolder } from '../../workspace/session/texts';

export const CHECKPOINT_FOLDER = '.kelt/checkpoints';
export const CHECKPOINT_VERSION = 1;

/** Older checkpoints go once there are more than `count` of them or they pass `bytes` together. */
export const CHECKPOINT_LIMITS = { count: 20, bytes: 20 * 1024 * 1024 };

export interface CheckpointEntry {
  /** Absolute path of the changed file. */
  path: string;
  /** The text before the request wrote it; null when the request created the file. */
  before: string | null;
  /** `textHash` of the request's last write. */
  after: string;
}

export interface Checkpoint {
  version: number;
  id: string;
  /** ISO time of the request. */
  created: string;
  /** The start of the request's text, for people reading the folder. */
  request: string;
  files: CheckpointEntry[];
}

/** What a chat answer keeps to find its checkpoint again, also after a restart. */
export interface CheckpointRef {
  project: string;
  id: string;
  /** Set once the changes were undone. */
  undone?: boolean;
}

export function checkpointFolder(projectPath: string): string {
  return pathInFolder(projectPath, CHECKPOINT_FOLDER);
}

export function checkpointPath(projectPath: string, id: string): string {
  return `${checkpointFolder(projectPath)}/${id}.json`;
}

const ID_PATTERN = /^\d{8}-\d{9}-[a-z0-9]{4}$/;

export const isCheckpointId = (id: string) => ID_PATTERN.test(id);

/** "YYYYMMDD-HHMMSSmmm-xxxx": names sort by time, so the folder listing is the age order. */
export function newCheckpointId(now: Date, random: () => number = Math.random): string {
  const stamp = now.toISOString().replace(/[-:TZ.]/g, '');
  const suffix = Array.from({ length: 4 }, () => Math.floor(random() * 36).toString(36)).join('');
  return `${stamp.slice(0, 8)}-${stamp.slice(8, 17)}-${suffix}`;
}

/**
 * A 53-bit hash of the text's UTF-16 units (cyrb53) with the length in front: enough to tell an
 * edited file from the one the agent wrote, without keeping a second copy of the text.
 */
export function textHash(text: string): string {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 2654435761);
    h2 = Math.imul(h2 ^ c, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  const value = 4294967296 * (2097151 & h2) + (h1 >>> 0);
  return `${text.length}-${value.toString(36)}`;
}

export class CheckpointError extends Error {}

function isEntry(value: unknown): value is CheckpointEntry {
  if (!value || typeof value !== 'object') return false;
  const entry = value as Record<string, unknown>;
  return typeof entry.path === 'string' && (entry.before === null || typeof entry.before === 'string') && typeof entry.after === 'string';
}

/** The checkpoint in `text`; anything else throws a CheckpointError saying the file is damaged. */
export function parseCheckpoint(text: string, damaged: string): Checkpoint {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new CheckpointError(damaged);
  }
  const c = parsed as Partial<Checkpoint> | null;
  if (
    !c ||
    typeof c !== 'object' ||
    c.version !== CHECKPOINT_VERSION ||
    typeof c.id !== 'string' ||
    typeof c.created !== 'string' ||
    typeof c.request !== 'string' ||
    !Array.isArray(c.files) ||
    !c.files.every(isEntry)
  ) {
    throw new CheckpointError(damaged);
  }
  return c as Checkpoint;
}

export const checkpointText = (checkpoint: Checkpoint) => JSON.stringify(checkpoint);
