// The index's file access through the host's native commands.
import { commands } from '../../lib/bridge';
import type { IndexerHost } from './indexer';

export function bridgeIndexHost(): IndexerHost {
  return {
    listProjectFiles: (path, extensions, skipFolders) => commands.listProjectFiles(path, extensions, skipFolders),
    readFileContent: (path) => commands.readFileContent(path),
    saveFileContent: (path, content) => commands.saveFileContent(path, content),
    getFileStatus: (path) => commands.getFileStatus(path),
  };
}
