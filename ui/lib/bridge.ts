// The one edge between the interface and the native host: named commands, child processes,
// the folder chooser and the link opener. The host (desktop window or `kelt-code --serve`)
// puts `window.__KELT_HOST__` in place before our scripts run; without it we are in web mode
// and an inert stand-in takes its place.
import type {
  AiConfig,
  ChildEvent,
  ExecuteResult,
  FileNode,
  FileStatus,
  GitResult,
  LocalModelEntry,
  MachineProfile,
  OllamaInstallResult,
  ProjectFileList,
  ProjectSummary,
  SearchResult,
} from './types';

export interface HostMessage {
  event: string;
  payload: unknown;
}

export interface KeltHost {
  mode: 'desktop' | 'served' | 'web';
  isMock?: boolean;
  /** The companion service's address, as the host was told at start. */
  companionUrl?: string;
  invoke(cmd: string, args?: object): Promise<unknown>;
  onEvent(channel: number, handler: (msg: HostMessage) => void): () => void;
}

declare global {
  interface Window {
    __KELT_HOST__?: KeltHost;
  }
}

export const WEB_MODE_ERROR =
  'Esta acción requiere la aplicación de escritorio de KELT DUZE: la interfaz no se está ejecutando dentro del host de escritorio.';

export function createMockBridge(): KeltHost {
  return {
    mode: 'web',
    isMock: true,
    invoke: () => Promise.resolve(null),
    onEvent: () => () => {},
  };
}

/** Called once at start-up, before the first screen is drawn. */
export function installMockBridgeIfNeeded(): void {
  if (!window.__KELT_HOST__) window.__KELT_HOST__ = createMockBridge();
}

function host(): KeltHost | undefined {
  return typeof window === 'undefined' ? undefined : window.__KELT_HOST__;
}

/** Desktop mode: a real host bridge is present (the desktop window or served mode). */
export function isDesktop(): boolean {
  const h = host();
  return !!h && h.isMock !== true;
}

/** Served mode: the host answers over HTTP to a plain browser; native dialogs are not available. */
export function isServed(): boolean {
  return isDesktop() && host()!.mode === 'served';
}

/** Text of any failure that crossed the bridge (the host rejects with plain strings). */
export function errorText(err: unknown): string {
  if (typeof err === 'string') return err;
  if (err instanceof Error) return err.message;
  return String(err);
}

/** Raw call: goes to whatever bridge is installed (the mock answers null). */
export function invoke<T = unknown>(command: string, args: object = {}): Promise<T> {
  const h = host();
  if (!h) return Promise.reject(WEB_MODE_ERROR);
  return h.invoke(command, args) as Promise<T>;
}

/** Guarded call for the screens: fails at once in web mode, without touching any bridge. */
export function command<T = unknown>(name: string, args: object = {}): Promise<T> {
  if (!isDesktop()) return Promise.reject(WEB_MODE_ERROR);
  return invoke<T>(name, args);
}

// Native commands, with the exact argument keys the host decodes.
export const commands = {
  getDirectoryTree: (path: string, depth?: number) =>
    command<FileNode[]>('get_directory_tree', depth === undefined ? { path } : { path, depth }),
  readFileContent: (path: string) => command<string>('read_file_content', { path }),
  getFileStatus: (path: string) => command<FileStatus>('get_file_status', { path }),
  saveFileContent: (path: string, content: string) => command<null>('save_file_content', { path, content }),
  deleteFile: (path: string) => command<null>('delete_file', { path }),
  getHomeDir: () => command<string>('get_home_dir'),
  revealInFinder: (path: string) => command<null>('reveal_in_finder', { path }),
  indexProject: (path: string) => command<ProjectSummary>('index_project', { path }),
  searchInProject: (path: string, query: string) => command<SearchResult>('search_in_project', { path, query }),
  listProjectFiles: (path: string, extensions: string[], skipFolders: string[]) =>
    command<ProjectFileList>('list_project_files', { path, extensions, skipFolders }),
  runShellCommand: (cmd: string, cwd: string) => command<string>('run_shell_command', { command: cmd, cwd }),
  runGitCommand: (path: string, args: string[]) => command<GitResult>('run_git_command', { path, args }),
  getAiConfig: () => command<AiConfig>('get_ai_config'),
  saveAiConfig: (config: AiConfig) => command<null>('save_ai_config', { config }),
  getAiApiKey: () => command<string>('get_ai_api_key'),
  saveSecureCredential: (account: string, credential: string) =>
    command<null>('save_secure_credential', { account, credential }),
  getSecureCredential: (account: string) => command<string>('get_secure_credential', { account }),
  deleteSecureCredential: (account: string) => command<null>('delete_secure_credential', { account }),
  scanGgufModels: (extraPaths: string[] | null) => command<LocalModelEntry[]>('scan_gguf_models', { extraPaths }),
  getSystemSpecs: () => command<MachineProfile>('get_system_specs'),
  setOllamaPath: (path: string) => command<string>('set_ollama_path', { path }),
  scanAiProvider: (baseUrl: string) => command<unknown>('scan_ai_provider', { baseUrl }),
  testMongoConnection: (uri: string) => command<unknown>('test_mongo_connection', { uri }),
  installOllama: () => command<OllamaInstallResult>('install_ollama'),
};

// Child processes: zsh for the terminal and ollama for model downloads; the host refuses any
// other program, and each takes an argument list, never a command line.

export interface ChildProcess {
  pid: number;
  write(data: string): Promise<void>;
  kill(): Promise<void>;
  /** Stops listening for this child's events without killing it. */
  detach(): void;
}

// Channels are numbered by the interface; the host echoes the number on every event.
let nextChannel = 1;

export function spawnZsh(
  args: string[],
  onEvent: (e: ChildEvent) => void,
  options: Record<string, unknown> = {},
): Promise<ChildProcess> {
  return spawnProgram('zsh', args, onEvent, options);
}

/** The Ollama command-line program with its arguments (for example ["pull", tag]). */
export function spawnOllama(args: string[], onEvent: (e: ChildEvent) => void): Promise<ChildProcess> {
  return spawnProgram('ollama', args, onEvent, {});
}

/** A new channel whose child events reach `onEvent` until the child ends or `detach` is called. */
function listenOnChannel(onEvent: (e: ChildEvent) => void): { channel: number; detach(): void } {
  const channel = nextChannel++;
  let unlisten: (() => void) | null = host()!.onEvent(channel, (msg) => {
    onEvent(msg as ChildEvent);
    if (msg.event === 'Terminated' && unlisten) {
      unlisten();
      unlisten = null;
    }
  });
  return {
    channel,
    detach: () => {
      if (unlisten) unlisten();
      unlisten = null;
    },
  };
}

async function spawnProgram(
  program: 'zsh' | 'ollama',
  args: string[],
  onEvent: (e: ChildEvent) => void,
  options: Record<string, unknown>,
): Promise<ChildProcess> {
  if (!isDesktop()) throw WEB_MODE_ERROR;
  const { channel, detach } = listenOnChannel(onEvent);
  let pid: number;
  try {
    pid = await invoke<number>('plugin:shell|spawn', { program, args, options, onEvent: channel });
  } catch (err) {
    detach();
    throw err;
  }
  return {
    pid,
    write: (data) => command<null>('plugin:shell|stdin_write', { pid, buffer: data }).then(() => undefined),
    kill: () => command<null>('plugin:shell|kill', { cmd: 'killChild', pid }).then(() => undefined),
    detach,
  };
}

export function executeZsh(args: string[], options: Record<string, unknown> = {}): Promise<ExecuteResult> {
  return command<ExecuteResult>('plugin:shell|execute', { program: 'zsh', args, options });
}

// Folder chooser: the native dialog in the desktop window; served mode has no native dialog,
// so the browser's own prompt asks for the path.
export async function chooseFolder(title: string): Promise<string | null> {
  if (!isDesktop()) throw WEB_MODE_ERROR;
  if (isServed()) {
    const typed = window.prompt(title);
    const path = typed?.trim();
    return path ? path : null;
  }
  return command<string | null>('plugin:dialog|open', { options: { directory: true, multiple: false, title } });
}

const OPENABLE = /^(https?:|mailto:|tel:)/i;

/** Opens a link with the system's handler (desktop) or a new browser tab (web and served mode). */
export async function openUrl(url: string): Promise<void> {
  if (!OPENABLE.test(url)) throw `Enlace no permitido: ${url}`;
  if (isDesktop() && !isServed()) {
    await command<null>('plugin:opener|open_url', { url });
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

// MCP servers. A stdio server is a child the host keeps running (its own kind, not the shell's);
// an HTTP server is reached by the host, which adds the server's token from the secure store.

export interface McpStdioProcess {
  pid: number;
  /** One JSON-RPC message; the host adds the line break. */
  send(message: string): Promise<void>;
  stop(): Promise<void>;
  detach(): void;
}

export async function startMcpStdio(commandLine: string[], onEvent: (e: ChildEvent) => void): Promise<McpStdioProcess> {
  if (!isDesktop()) throw WEB_MODE_ERROR;
  const { channel, detach } = listenOnChannel(onEvent);
  let pid: number;
  try {
    pid = await command<number>('mcp_stdio_start', { command: commandLine, onEvent: channel });
  } catch (err) {
    detach();
    throw err;
  }
  return {
    pid,
    send: (message) => command<null>('mcp_stdio_send', { pid, message }).then(() => undefined),
    stop: () => command<null>('mcp_stdio_stop', { pid }).then(() => undefined),
    detach,
  };
}

export interface McpHttpReply {
  status: number;
  session_id: string;
  messages: unknown[];
}

export function postMcpMessage(serverId: string, url: string, message: string, sessionId: string, timeoutMs: number) {
  return command<McpHttpReply>('mcp_http_post', { serverId, url, message, sessionId, timeoutMs });
}

export type McpStreamEvent =
  | { event: 'Event'; payload: { name: string; data: string } }
  | { event: 'Error'; payload: string }
  | { event: 'Terminated'; payload: { code: null; signal: null } };

/** The older MCP transport's event stream, read by the host with the server's stored token. */
export async function openMcpEventStream(serverId: string, url: string, onEvent: (e: McpStreamEvent) => void) {
  if (!isDesktop()) throw WEB_MODE_ERROR;
  const channel = nextChannel++;
  let unlisten: (() => void) | null = host()!.onEvent(channel, (msg) => {
    onEvent(msg as McpStreamEvent);
    if (msg.event === 'Terminated' && unlisten) {
      unlisten();
      unlisten = null;
    }
  });
  let id: number;
  try {
    id = await command<number>('mcp_sse_open', { serverId, url, onEvent: channel });
  } catch (err) {
    if (unlisten) unlisten();
    throw err;
  }
  return { id, close: () => command<null>('mcp_sse_close', { id }).then(() => undefined) };
}
