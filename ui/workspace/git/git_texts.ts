import type { ChangeKind } from './git_status';

type Language = 'es-LA' | 'en-US';

interface GitTexts {
  refresh: string;
  changes: (count: number) => string;
  noChanges: string;
  messagePlaceholder: string;
  messageLabel: string;
  commit: string;
  commitFailed: string;
  webOnly: string;
  webBranch: string;
  kinds: Record<ChangeKind, string>;
}

export const GIT_TEXTS: Record<Language, GitTexts> = {
  'es-LA': {
    refresh: 'Actualizar',
    changes: (count) => `CAMBIOS (${count})`,
    noChanges: 'No hay cambios pendientes.',
    messagePlaceholder: 'Mensaje del commit...',
    messageLabel: 'Mensaje del commit',
    commit: 'Commit',
    commitFailed: 'No se pudo hacer el commit: ',
    webOnly: 'Los commits de Git solo están disponibles en la aplicación de escritorio.',
    webBranch: 'Modo Web (Sin Git)',
    kinds: {
      added: 'Añadido',
      modified: 'Modificado',
      deleted: 'Eliminado',
      untracked: 'Sin seguimiento',
      renamed: 'Renombrado',
      copied: 'Copiado',
      conflicted: 'En conflicto',
    },
  },
  'en-US': {
    refresh: 'Refresh',
    changes: (count) => `CHANGES (${count})`,
    noChanges: 'No pending changes.',
    messagePlaceholder: 'Commit message...',
    messageLabel: 'Commit message',
    commit: 'Commit',
    commitFailed: 'Could not commit: ',
    webOnly: 'Git commits are only available in the desktop app.',
    webBranch: 'Web Mode (No Git)',
    kinds: {
      added: 'Added',
      modified: 'Modified',
      deleted: 'Deleted',
      untracked: 'Untracked',
      renamed: 'Renamed',
      copied: 'Copied',
      conflicted: 'Conflicted',
    },
  },
};
