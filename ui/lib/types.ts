// Shapes exchanged with the native host.

export interface FileNode {
  name: string;
  path: string;
  is_dir: boolean;
  children: FileNode[];
}

export interface FileStatus {
  size_bytes: number;
  modified_ms: number;
  is_file: boolean;
}

export interface ProjectSummary {
  total_files: number;
  /** One line per extension, e.g. "ts: 3 archivos". */
  languages: string[];
  files: unknown[];
  symbols: unknown[];
}

export interface SearchResult {
  files: string[];
}

/** Relative paths in walk order; `truncated` when the host's cap cut the list. */
export interface ProjectFileList {
  files: string[];
  truncated: boolean;
}

export interface GitResult {
  success: boolean;
  stdout: string;
  stderr: string;
  code: number | null;
}

export interface AiConfig {
  provider: string;
  name: string;
  baseUrl: string;
  model: string;
  apiKey: string;
}

export interface LocalModelEntry {
  path: string;
  size_bytes: number;
  filename: string;
}

/** What install_ollama answers: the exit code of the unpacking step and the lines it wrote. */
export interface OllamaInstallResult {
  code: number | null;
  lines: string[];
}

export interface MachineProfile {
  ram_gb: number;
  cpu_name: string;
  cpu_cores: number;
  os_name: string;
  is_apple_silicon: boolean;
  has_nvidia_gpu: boolean;
  gpu_name: string;
  recommended_category: string;
}

export interface ExecuteResult {
  code: number | null;
  signal: number | null;
  stdout: string;
  stderr: string;
}

export type ChildEvent =
  | { event: 'Stdout'; payload: string }
  | { event: 'Stderr'; payload: string }
  | { event: 'Terminated'; payload: { code: number | null; signal: number | null } }
  | { event: 'Error'; payload: string };
