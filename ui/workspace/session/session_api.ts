// The project session: one open project folder, its tree, the tabs over the single editor, unsaved
// edits and the one pending review. The chat and the agent call these operations later; the
// workspace screen renders the state through `useSessionState`.
import type { FileNode, ProjectSummary } from '../../lib/types';
import type { EditorHandle, EditorLanguage } from '../editor/editor_api';

export interface TabRecord {
  name: string; // last path segment
  path: string;
  lang: string; // status label ("TSX", "Python", ...)
}

export interface PendingReview {
  active: boolean;
  path: string;
  originalCode: string;
  newCode: string;
}

export interface CursorStatus {
  line: number;
  col: number;
  lang: string;
}

/** Why the active file is shown as a message instead of the editor. */
export interface FileNotice {
  path: string;
  kind: 'binary' | 'not-utf8' | 'too-large' | 'unreadable' | 'image';
  message: string;
}

/** The file changed on disk while it has unsaved edits here. */
export interface DiskConflict {
  path: string;
}

/** Unsaved edits would be lost: the user chooses save / discard / cancel. */
export interface UnsavedPrompt {
  paths: string[];
  action: 'close-tab' | 'switch-project' | 'close-project';
}

export interface SessionState {
  projectPath: string; // '' when none
  tree: FileNode[];
  summary: ProjectSummary | null;
  expanded: ReadonlySet<string>;
  filter: string;
  tabs: TabRecord[];
  activeFile: string | null;
  dirty: ReadonlySet<string>;
  cursor: CursorStatus;
  review: PendingReview | null;
  fileNotice: FileNotice | null;
  diskConflict: DiskConflict | null;
  unsavedPrompt: UnsavedPrompt | null;
  /** The default project could not be opened at start: the explorer shows a hint to open a folder. */
  defaultProjectMissing: boolean;
}

export interface ChatNote {
  role: 'ai' | 'system';
  text: string;
}

export interface ProjectOpenedInfo {
  path: string;
  name: string;
  summary: ProjectSummary;
  topFolders: string[];
  quiet: boolean;
}

/** Native facilities the session needs (the bridge's commands in the product; doubles in units). */
export interface SessionHost {
  getHomeDir(): Promise<string>;
  getDirectoryTree(path: string): Promise<FileNode[]>;
  indexProject(path: string): Promise<ProjectSummary>;
  readFileContent(path: string): Promise<string>;
  saveFileContent(path: string, content: string): Promise<unknown>;
  /** Size and modification time, for the size guard and for noticing changes made on disk. */
  getFileStatus(path: string): Promise<{ size_bytes: number; modified_ms: number; is_file: boolean }>;
  /** Folder chooser (desktop) or the text prompt (served and web mode); null when cancelled. */
  chooseFolder(): Promise<string | null>;
  /** Yes/no question (closing a project). */
  confirm(message: string): Promise<boolean>;
}

export interface SessionDeps {
  host: SessionHost;
  /** The one editor, once it exists. */
  editor(): EditorHandle | null;
  /** Posts a message into the chat. */
  postToChat(note: ChatNote): void;
  /** After a successful (non-failed) open: the semantic index and the chat's project message plug in here. */
  onProjectOpened?(info: ProjectOpenedInfo): void;
  /** Before an accepted review writes `text`: the agent's checkpoints keep the file's earlier state. */
  beforeReviewWrite?(review: PendingReview, text: string): Promise<void>;
  /** After a successful save or accepted review: Error Shield and the semantic index plug in here. */
  onSaved?(path: string, text: string): void;
  /** apply code: the screen switches to mode "code". */
  onApplyCode?(): void;
  /** Interface language for the texts the session writes (notices, chat notes, questions); Spanish without it. */
  language?(): 'es-LA' | 'en-US';
}

export interface ProjectSession {
  getState(): SessionState;
  subscribe(listener: () => void): () => void;

  // Operations offered to the chat and the agent.
  openProject(path: string, quiet: boolean): Promise<void>;
  openFile(path: string): Promise<void>;
  refreshTree(): Promise<void>;
  proposeReview(path: string, originalCode: string, newCode: string): Promise<void>;
  /** Replaces the editor's text; the screen switches to the code mode unless `switchToCode` is false. */
  applyCode(text: string, switchToCode?: boolean): void;
  /** Puts the text at the editor's cursor, in place of the selection; the rest of the file stays. */
  insertCode(text: string): void;
  /** Every file path of the tree, depth first (for attaching files in the chat). */
  allFilePaths(): string[];

  // Explorer, tabs and editor.
  startDefaultProject(): Promise<void>;
  openFolder(): Promise<void>;
  closeProject(): Promise<void>;
  toggleFolder(path: string): void;
  setFilter(text: string): void;
  closeTab(path: string): Promise<void>;
  resolveUnsavedPrompt(choice: 'save' | 'discard' | 'cancel'): Promise<void>;
  save(): Promise<boolean>;
  /** From the editor's onDocChange. */
  markEdited(): void;
  setCursor(line: number, col: number): void;
  /** Language picker: sets the editor language and the status label. */
  setLanguage(language: EditorLanguage, label: string): void;
  acceptReview(): Promise<void>;
  rejectReview(): void;
  /** Selection and active file name for the chat, or null without a selection. */
  selectionForChat(): { fileName: string; text: string } | null;
  /** On window focus and on a timer: reloads clean files changed on disk, flags dirty ones. */
  checkDisk(): Promise<void>;
  /** Resolves a disk conflict: 'reload' takes the disk's text, 'keep' keeps the edits here. */
  resolveDiskConflict(choice: 'reload' | 'keep'): Promise<void>;
}
