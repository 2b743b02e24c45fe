// What the workspace and the AI features may ask of the one code editor.

/** Editor languages (the language slot). */
export type EditorLanguage =
  | 'tsx' // TypeScript with JSX
  | 'jsx' // JavaScript with JSX
  | 'js' // JavaScript without JSX
  | 'html'
  | 'css'
  | 'json'
  | 'markdown'
  | 'python'
  | 'rust'
  | 'cpp'
  | 'java'
  | 'php'
  | 'sql'
  | 'yaml'
  | 'xml';

export interface SelectionOffsets {
  start: number;
  end: number;
}

export interface EditorHandle {
  /** Replaces the whole document; raises no onDocChange (loading a file is not an edit). */
  setContent(text: string): void;
  getContent(): string;
  setLanguage(language: EditorLanguage): void;
  getSelectedText(): string;
  getSelectionOffsets(): SelectionOffsets;
  /** Document becomes `proposed`, shown as a unified diff against `original`. */
  setReviewMode(original: string, proposed: string): void;
  /** Removes the diff view and keeps the document as it is. */
  exitReviewMode(): void;
  setSuggestion(text: string): void;
  clearSuggestion(): void;
  focus(): void;
}

export interface EditorProps {
  vimEnabled: boolean;
  /** 1-based line; column = offset from the line start + 1. On every selection or document change. */
  onCursorChange?: (line: number, column: number) => void;
  /** On every document change made by the user (not by setContent / setReviewMode). */
  onDocChange?: () => void;
  /** Up to 50 lines above and below the cursor line, each joined by newlines, the whole cursor line and the cursor's offset in it. */
  onContentChange?: (linesBefore: string, linesAfter: string, cursorLine: string, column: number) => void;
  /** The cursor or the selection moved without a change of the document. */
  onCaretMoved?: () => void;
  /** The word under the pointer (>= 3 characters) or '' (shorter word, or the pointer left). */
  onHoverWord?: (word: string, x: number, y: number) => void;
  onGhostAccept?: (text: string) => void;
  onGhostReject?: (text: string) => void;
  /** Called once the editor exists, and with null when it goes away. */
  onReady?: (handle: EditorHandle | null) => void;
}
