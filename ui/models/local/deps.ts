// The manager's outside edges in the running product: the host bridge, the local engines,
// the provider state and the browser's dialogs.
import { chooseFolder, commands, isDesktop, spawnOllama } from '../../lib/bridge';
import { readKey, removeKey, STORAGE_KEYS, writeKey } from '../../lib/storage_keys';
import { providerEndpoints } from '../../assistant/providers/endpoints';
import {
  fetchModelCatalogue,
  ollamaDelete,
  ollamaPullStream,
  ollamaShow,
  ollamaTags,
  openAiModelEntries,
} from '../../assistant/providers/local_engines';
import { providerStore } from '../../assistant/providers/store';
import { setupProvider } from '../../assistant/providers/setup_provider';
import type { ManagerDeps } from './manager';
import type { LocalTexts } from './texts';

export function productDeps(checkConnection: () => Promise<void>, texts: () => LocalTexts): ManagerDeps {
  return {
    desktop: isDesktop(),
    endpoints: providerEndpoints,
    ollamaTags,
    ollamaShow: (base, name) => ollamaShow(base, name),
    ollamaDelete,
    openAiModels: (base) => openAiModelEntries(base),
    fetchCatalogue: fetchModelCatalogue,
    pullOverHttp: (tag, onLine, signal) => ollamaPullStream(providerEndpoints().ollama, tag, onLine, signal),
    spawnOllama,
    scanGguf: commands.scanGgufModels,
    systemSpecs: commands.getSystemSpecs,
    homeDir: commands.getHomeDir,
    setOllamaPath: commands.setOllamaPath,
    reveal: commands.revealInFinder,
    deleteFile: commands.deleteFile,
    chooseFolder,
    installOllama: commands.installOllama,
    activeRecord: () => providerStore.get().activeRecord,
    setupProvider: (id, model) => setupProvider(id, model),
    checkConnection,
    confirm: (text) => window.confirm(text),
    alert: (text) => window.alert(text),
    prompt: (text) => window.prompt(text),
    readFolder: () => readKey(STORAGE_KEYS.modelsPath) ?? '',
    writeFolder: (path) => (path ? writeKey(STORAGE_KEYS.modelsPath, path) : removeKey(STORAGE_KEYS.modelsPath)),
    later: (ms, run) => void setTimeout(run, ms),
    texts,
  };
}
