// In-memory stand-ins for the native host and the editor, for the session's unit tests.
import { vi } from 'vitest';
import type { FileNode, ProjectSummary } from '../../lib/types';
import type { EditorHandle } from '../editor/editor_api';
import { createProjectSession } from './project_session';
import type { ChatNote, ProjectOpenedInfo, SessionHost } from './session_api';

export interface FakeFile {
  text: string;
  mtime: number;
  size?: number; // overrides the byte length of text
  isFile?: boolean;
  readError?: string;
}

const encoder = new TextEncoder();

export function summaryOf(total: number): ProjectSummary {
  return { total_files: total, languages: [], files: [], symbols: [] };
}

export function fileNode(path: string): FileNode {
  return { name: path.slice(path.lastIndexOf('/') + 1), path, is_dir: false, children: [] };
}

export function dirNode(path: string, children: FileNode[]): FileNode {
  return { name: path.slice(path.lastIndexOf('/') + 1), path, is_dir: true, children };
}

export function fakeHost(opts: { files?: Record<string, string>; trees?: Record<string, FileNode[]>; home?: string } = {}) {
  let clock = 1000;
  const files = new Map<string, FakeFile>();
  for (const [path, text] of Object.entries(opts.files ?? {})) files.set(path, { text, mtime: clock });
  const trees = opts.trees ?? {};
  const host = {
    files,
    /** A change made outside the editor. */
    touch(path: string, text: string) {
      files.set(path, { ...(files.get(path) ?? { mtime: 0 }), text, mtime: ++clock });
    },
    getHomeDir: vi.fn(async () => opts.home ?? '/home/ana'),
    getDirectoryTree: vi.fn(async (path: string) => {
      const tree = trees[path];
      if (!tree) throw `No existe la carpeta: ${path}`;
      return tree;
    }),
    indexProject: vi.fn(async (path: string) => summaryOf((trees[path] ?? []).length)),
    readFileContent: vi.fn(async (path: string) => {
      const f = files.get(path);
      if (!f) throw `No existe el archivo: ${path}`;
      if (f.readError) throw f.readError;
      return f.text;
    }),
    saveFileContent: vi.fn(async (path: string, content: string) => {
      files.set(path, { text: content, mtime: ++clock });
      return null;
    }),
    getFileStatus: vi.fn(async (path: string) => {
      const f = files.get(path);
      if (!f) throw `No existe el archivo: ${path}`;
      return { size_bytes: f.size ?? encoder.encode(f.text).length, modified_ms: f.mtime, is_file: f.isFile ?? true };
    }),
    chooseFolder: vi.fn(async (): Promise<string | null> => null),
    confirm: vi.fn(async (_message: string) => true),
  } satisfies SessionHost & Record<string, unknown>;
  return host;
}

export function fakeEditor() {
  const doc = {
    text: '',
    selection: '',
    review: null as { original: string; proposed: string } | null,
  };
  const editor = Object.assign(doc, {
    setContent: vi.fn((text: string) => {
      doc.text = text;
    }),
    getContent: vi.fn(() => doc.text),
    setLanguage: vi.fn(),
    getSelectedText: vi.fn(() => doc.selection),
    getSelectionOffsets: vi.fn(() => ({ start: 0, end: 0 })),
    setReviewMode: vi.fn((original: string, proposed: string) => {
      doc.review = { original, proposed };
      doc.text = proposed;
    }),
    exitReviewMode: vi.fn(() => {
      doc.review = null;
    }),
    setSuggestion: vi.fn(),
    clearSuggestion: vi.fn(),
    focus: vi.fn(),
    /** Typing: the document changes, the screen reports it with markEdited. */
    type(text: string) {
      doc.text = text;
    },
  });
  return editor satisfies EditorHandle;
}

/** How many calls reached the methods that change what the editor shows. */
export function editorCalls(editor: ReturnType<typeof fakeEditor>): number {
  return [
    editor.setContent,
    editor.setLanguage,
    editor.setReviewMode,
    editor.exitReviewMode,
    editor.setSuggestion,
  ].reduce((n, fn) => n + fn.mock.calls.length, 0);
}

export function setupSession(opts: Parameters<typeof fakeHost>[0] = {}) {
  const host = fakeHost(opts);
  const editor = fakeEditor();
  const chat: ChatNote[] = [];
  const opened: ProjectOpenedInfo[] = [];
  const saved: Array<[string, string]> = [];
  const onApplyCode = vi.fn();
  const session = createProjectSession({
    host,
    editor: () => editor,
    postToChat: (note) => chat.push(note),
    onProjectOpened: (info) => opened.push(info),
    onSaved: (path, text) => saved.push([path, text]),
    onApplyCode,
  });
  return { session, host, editor, chat, opened, saved, onApplyCode };
}
