// What the editor reports about the text around the cursor and under the pointer.
import type { EditorState, Text } from '@codemirror/state';

export const CONTEXT_LINES = 50;

export interface LinesAround {
  linesBefore: string;
  linesAfter: string;
  cursorLine: string;
}

/** Up to CONTEXT_LINES lines above and below the 1-based `lineNumber`, and that line itself. */
export function linesAround(doc: Text, lineNumber: number): LinesAround {
  const slice = (from: number, to: number): string => {
    const lines: string[] = [];
    for (let n = from; n <= to; n++) lines.push(doc.line(n).text);
    return lines.join('\n');
  };
  return {
    linesBefore: slice(Math.max(1, lineNumber - CONTEXT_LINES), lineNumber - 1),
    linesAfter: slice(lineNumber + 1, Math.min(doc.lines, lineNumber + CONTEXT_LINES)),
    cursorLine: doc.line(lineNumber).text,
  };
}

/** 1-based line and column of a document position. */
export function lineAndColumn(doc: Text, pos: number): { line: number; column: number } {
  const line = doc.lineAt(pos);
  return { line: line.number, column: pos - line.from + 1 };
}

/** The word at `pos` when it has at least 3 characters, else ''. */
export function hoverWordAt(state: EditorState, pos: number | null): string {
  if (pos === null) return '';
  const range = state.wordAt(pos);
  if (!range) return '';
  const word = state.sliceDoc(range.from, range.to);
  return word.length >= 3 ? word : '';
}
