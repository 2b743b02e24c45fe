// Texts of checkpoints and undo, in both interface languages.
import type { Language } from '../../shell/i18n/translations';

export interface CheckpointTexts {
  undo: string;
  undoing: string;
  undone: string;
  confirm: string;
  cancel: string;
  changedSince(names: string[]): string;
  busy: string;
  missing: string;
  damaged(path: string): string;
  tooLarge(mb: number): string;
  notKept(path: string, error: string): string;
  restoredTitle: string;
  restored(name: string): string;
  removed(name: string): string;
  failed(name: string, error: string): string;
  nothingToUndo: string;
}

const listed = (names: string[]) => names.join(', ');

export const CHECKPOINT_TEXTS: Record<Language, CheckpointTexts> = {
  'es-LA': {
    undo: '↩️ Deshacer cambios',
    undoing: 'Deshaciendo…',
    undone: '✓ Cambios deshechos',
    confirm: 'Deshacer de todos modos',
    cancel: 'Cancelar',
    changedSince: (names) =>
      `Modificaste ${names.length === 1 ? 'este archivo' : 'estos archivos'} después de esta petición: ${listed(names)}. Si deshaces, esos cambios se perderán.`,
    busy: 'Espera a que termine la petición en curso.',
    missing: 'Este punto de restauración ya no existe: los más antiguos se borran para ahorrar espacio.',
    damaged: (path) => `El punto de restauración ${path} está dañado y no se puede usar.`,
    tooLarge: (mb) => `Los cambios de esta petición superan ${mb} MB y no caben en un punto de restauración.`,
    notKept: (path, error) => `No se pudo guardar el estado previo de ${path} para poder deshacer: ${error}`,
    restoredTitle: '↩️ **Cambios deshechos.**',
    restored: (name) => `- Restaurado: \`${name}\``,
    removed: (name) => `- Eliminado: \`${name}\``,
    failed: (name, error) => `- ❌ No se pudo restaurar \`${name}\`: ${error}`,
    nothingToUndo: '↩️ No había nada que deshacer: los archivos ya estaban como antes de la petición.',
  },
  'en-US': {
    undo: '↩️ Undo changes',
    undoing: 'Undoing…',
    undone: '✓ Changes undone',
    confirm: 'Undo anyway',
    cancel: 'Cancel',
    changedSince: (names) =>
      `You changed ${names.length === 1 ? 'this file' : 'these files'} after this request: ${listed(names)}. Undoing will lose those changes.`,
    busy: 'Wait until the running request ends.',
    missing: 'This checkpoint no longer exists: the oldest ones are removed to save space.',
    damaged: (path) => `The checkpoint ${path} is damaged and cannot be used.`,
    tooLarge: (mb) => `The changes of this request exceed ${mb} MB and do not fit in a checkpoint.`,
    notKept: (path, error) => `Could not keep the earlier state of ${path} for undo: ${error}`,
    restoredTitle: '↩️ **Changes undone.**',
    restored: (name) => `- Restored: \`${name}\``,
    removed: (name) => `- Removed: \`${name}\``,
    failed: (name, error) => `- ❌ Could not restore \`${name}\`: ${error}`,
    nothingToUndo: '↩️ Nothing to undo: the files were already as before the request.',
  },
};
