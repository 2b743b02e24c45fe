// Texts of the explorer, the tabs, the review and the notices, in both interface languages.
import type { Language } from '../../shell/i18n/translations';

export interface SessionTexts {
  explorer: string;
  openFolder: string;
  search: string;
  noProject: string;
  defaultMissing: string;
  projectFallback: string;
  removeFolder: string;
  closeTab: string;
  reviewTitle: string;
  accept: string;
  reject: string;
  unsavedTitle: string;
  save: string;
  discard: string;
  cancel: string;
  diskChanged: (name: string) => string;
  reloadFromDisk: string;
  keepMine: string;
  tooLarge: (mb: string) => string;
  image: string;
  notUtf8: string;
  binary: string;
  unreadable: string;
  confirmRemove: (name: string) => string;
  folderClosed: (name: string) => string;
  reviewAccepted: (fileName: string) => string;
  reviewRejected: (fileName: string) => string;
}

export const TEXTS: Record<Language, SessionTexts> = {
  'es-LA': {
    explorer: 'EXPLORER',
    openFolder: 'Abrir Proyecto',
    search: 'Buscar...',
    noProject: 'Sin proyecto abierto',
    defaultMissing: 'No hay proyecto abierto. Crea la carpeta ~/QuillfenCode o abre una carpeta con 📂.',
    projectFallback: 'Proyecto',
    removeFolder: 'Quitar carpeta del explorador',
    closeTab: 'Cerrar',
    reviewTitle: 'Revisión Visual de IA',
    accept: '✅ Aceptar',
    reject: '❌ Rechazar',
    unsavedTitle: 'Cambios sin guardar',
    save: 'Guardar',
    discard: 'Descartar',
    cancel: 'Cancelar',
    diskChanged: (name) => `El archivo ${name} cambió en disco y tienes cambios sin guardar.`,
    reloadFromDisk: 'Recargar del disco',
    keepMine: 'Conservar mis cambios',
    tooLarge: (mb) => `El archivo pesa ${mb} MB: es demasiado grande para el editor (máximo 5 MB).`,
    image: 'El anotador de imágenes llegará en una versión posterior.',
    notUtf8: 'Este archivo no es texto UTF-8 y no se puede editar aquí.',
    binary: 'Este archivo es binario y no se puede editar aquí.',
    unreadable: 'Esto no es un archivo normal y no se puede abrir en el editor.',
    confirmRemove: (name) => `¿Quitar la carpeta "${name}" del explorador?`,
    folderClosed: (name) => `🗂️ Carpeta **${name}** cerrada. Abre otro proyecto cuando quieras.`,
    reviewAccepted: (f) => `✅ Cambios en \`${f}\` aprobados y guardados.`,
    reviewRejected: (f) => `❌ Cambios en \`${f}\` rechazados.`,
  },
  'en-US': {
    explorer: 'EXPLORER',
    openFolder: 'Open Project',
    search: 'Search...',
    noProject: 'No project open',
    defaultMissing: 'No project is open. Create the folder ~/QuillfenCode or open a folder with 📂.',
    projectFallback: 'Project',
    removeFolder: 'Remove folder from the explorer',
    closeTab: 'Close',
    reviewTitle: 'AI Visual Review',
    accept: '✅ Accept',
    reject: '❌ Reject',
    unsavedTitle: 'Unsaved changes',
    save: 'Save',
    discard: 'Discard',
    cancel: 'Cancel',
    diskChanged: (name) => `The file ${name} changed on disk and you have unsaved changes.`,
    reloadFromDisk: 'Reload from disk',
    keepMine: 'Keep my changes',
    tooLarge: (mb) => `The file weighs ${mb} MB: it is too large for the editor (5 MB maximum).`,
    image: 'The image annotator will arrive in a later version.',
    notUtf8: 'This file is not UTF-8 text and cannot be edited here.',
    binary: 'This file is binary and cannot be edited here.',
    unreadable: 'This is not a regular file and cannot be opened in the editor.',
    confirmRemove: (name) => `Remove the folder "${name}" from the explorer?`,
    folderClosed: (name) => `🗂️ Folder **${name}** closed. Open another project whenever you like.`,
    reviewAccepted: (f) => `✅ Changes to \`${f}\` approved and saved.`,
    reviewRejected: (f) => `❌ Changes to \`${f}\` rejected.`,
  },
};

/** `relative` below `folder`, whatever separators end the folder's path. */
export function pathInFolder(folder: string, relative: string): string {
  return `${folder.replace(/[\\/]+$/, '')}/${relative}`;
}

/** Last path segment (either separator). */
export function baseName(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, '');
  return trimmed.slice(Math.max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\')) + 1);
}
