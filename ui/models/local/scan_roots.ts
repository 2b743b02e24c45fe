// The folders the GGUF scan searches (the host's built-in list, under the home folder, plus the
// user's own folder). A file is deleted only when it lies inside one of them.

export const SCAN_ROOTS = [
  '.lmstudio/models',
  'Library/Application Support/LM Studio/models',
  'AppData/Roaming/LM Studio/models',
  '.local/share/nomic.ai/GPT4All',
  'AppData/Local/nomic.ai/GPT4All',
  '.ollama/models',
  'models',
  'Downloads',
];

export function scannedFolders(home: string, customFolder: string): string[] {
  const base = home.replace(/\/+$/, '') || '';
  const folders = home ? SCAN_ROOTS.map((r) => `${base}/${r}`) : [];
  return customFolder ? [...folders, customFolder.replace(/\/+$/, '')] : folders;
}

/** True when `path` is below one of `folders`, with no "." or ".." step that could lead out. */
export function insideFolders(path: string, folders: string[]): boolean {
  if (path.split('/').some((part) => part === '..' || part === '.')) return false;
  return folders.some((folder) => folder !== '' && path.startsWith(`${folder}/`));
}

export const outsideFoldersText = (path: string) =>
  `No se eliminó ${path}: el archivo no está dentro de las carpetas de modelos que se escanearon.`;
