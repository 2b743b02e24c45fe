// Fenced code coloured exactly as the editor colours it: the editor's grammars (fetched lazily
// the same way) and its highlight style, whose class names the page styles once. This module
// brings CodeMirror with it, so the answer loads it only when a block needs colouring.
import { LanguageSupport } from '@codemirror/language';
import { highlightCode } from '@lezer/highlight';
import type { EditorLanguage } from '../../../workspace/editor/editor_api';
import { syntaxColours } from '../../../workspace/editor/editor_look';
import { loadLanguage, loadedLanguage } from '../../../workspace/editor/language_support';

export type CodeParser = LanguageSupport['language']['parser'];

/** A run of code and the highlight classes it takes; plain runs have none. */
export interface CodePiece {
  text: string;
  classes: string;
}

function parserOf(extension: unknown): CodeParser | null {
  return extension instanceof LanguageSupport ? extension.language.parser : null;
}

/** The grammar when it is already here, without waiting. */
export function parserNow(language: EditorLanguage): CodeParser | null {
  return parserOf(loadedLanguage(language));
}

export async function loadParser(language: EditorLanguage): Promise<CodeParser | null> {
  return parserOf(await loadLanguage(language));
}

export function highlightPieces(code: string, parser: CodeParser): CodePiece[] {
  const pieces: CodePiece[] = [];
  // Adjacent plain runs and line breaks are joined so a long block stays a few nodes.
  const put = (text: string, classes: string) => {
    const last = pieces[pieces.length - 1];
    if (last && !last.classes && !classes) last.text += text;
    else pieces.push({ text, classes });
  };
  highlightCode(code, parser.parse(code), syntaxColours, put, () => put('\n', ''));
  return pieces;
}

/** The CSS rules behind the highlight classes. */
export const SYNTAX_RULES = syntaxColours.module?.getRules() ?? '';
