// The session's native facilities, through the bridge.
import { chooseFolder, commands, isDesktop } from '../../lib/bridge';
import type { SessionHost } from './session_api';

export const OPEN_FOLDER_TITLE = 'Abrir Proyecto';
export const WEB_FOLDER_PROMPT = 'Ingresa la ruta absoluta del proyecto local para cargarlo en modo web:';

export function bridgeSessionHost(): SessionHost {
  return {
    getHomeDir: () => commands.getHomeDir(),
    getDirectoryTree: (path) => commands.getDirectoryTree(path),
    indexProject: (path) => commands.indexProject(path),
    readFileContent: (path) => commands.readFileContent(path),
    saveFileContent: (path, content) => commands.saveFileContent(path, content),
    getFileStatus: (path) => commands.getFileStatus(path),
    async chooseFolder() {
      if (!isDesktop()) {
        const typed = window.prompt(WEB_FOLDER_PROMPT)?.trim();
        return typed ? typed : null;
      }
      return chooseFolder(OPEN_FOLDER_TITLE);
    },
    confirm: async (message) => window.confirm(message),
  };
}
