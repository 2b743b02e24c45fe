// Writing files and noticing changes made on disk, without overwriting anything unasked.
import type { FileStatus } from '../../lib/types';
import { sameStatus } from './file_guard';
import type { SessionCore } from './session_core';

export type WriteResult = 'ok' | 'conflict' | 'failed';

export async function refreshStatus(core: SessionCore, path: string) {
  try {
    core.known.set(path, await core.deps.host.getFileStatus(path));
  } catch {
    core.known.delete(path);
  }
}

export async function writeFile(core: SessionCore, path: string, text: string): Promise<WriteResult> {
  const { host } = core.deps;
  try {
    let current: FileStatus | null = null;
    try {
      current = await host.getFileStatus(path);
    } catch {
      current = null; // gone from disk: saving puts it back
    }
    const before = core.known.get(path);
    if (current && before && !sameStatus(before, current)) {
      core.set({ diskConflict: { path } });
      return 'conflict';
    }
    await host.saveFileContent(path, text);
  } catch (err) {
    console.error('Error guardando archivo:', err);
    return 'failed';
  }
  core.buffers.delete(path);
  core.set({ dirty: core.withDirty(path, false) });
  await refreshStatus(core, path);
  core.deps.onSaved?.(path, text);
  return 'ok';
}

export async function reloadFromDisk(core: SessionCore, path: string): Promise<boolean> {
  const { host } = core.deps;
  let status: FileStatus;
  let text: string;
  try {
    status = await host.getFileStatus(path);
    text = await host.readFileContent(path);
  } catch (err) {
    console.error('Error recargando archivo:', err);
    return false;
  }
  core.known.set(path, status);
  core.buffers.delete(path);
  if (core.showsEditor(path)) core.deps.editor()?.setContent(text);
  core.set({ dirty: core.withDirty(path, false) });
  return true;
}

/** Clean files changed on disk are reloaded (the shown one now, others when opened); dirty ones are flagged. */
export async function checkDisk(core: SessionCore) {
  for (const { path } of core.state().tabs) {
    const before = core.known.get(path);
    if (!before) continue;
    let now: FileStatus;
    try {
      now = await core.deps.host.getFileStatus(path);
    } catch {
      continue; // deleted on disk: the tab and its edits stay as they are
    }
    if (sameStatus(before, now)) continue;
    if (core.state().dirty.has(path)) {
      if (!core.state().diskConflict) core.set({ diskConflict: { path } });
    } else if (core.showsEditor(path)) {
      if (!core.reviewShown) await reloadFromDisk(core, path);
    } else {
      core.known.set(path, now);
    }
  }
}

export async function resolveDiskConflict(core: SessionCore, choice: 'reload' | 'keep') {
  const conflict = core.state().diskConflict;
  if (!conflict) return;
  if (choice === 'reload') {
    if (await reloadFromDisk(core, conflict.path)) core.set({ diskConflict: null });
    return;
  }
  // Keeping the edits: the disk's new version becomes the known one, so the next save writes.
  await refreshStatus(core, conflict.path);
  core.set({ diskConflict: null });
}
