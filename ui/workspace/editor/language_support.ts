// The CodeMirror language extension for each editor language.
import type { Extension } from '@codemirror/state';
import { javascript } from '@codemirror/lang-javascript';
import { html } from '@codemirror/lang-html';
import { css } from '@codemirror/lang-css';
import { json } from '@codemirror/lang-json';
import { markdown } from '@codemirror/lang-markdown';
import { python } from '@codemirror/lang-python';
import { rust } from '@codemirror/lang-rust';
import { cpp } from '@codemirror/lang-cpp';
import { java } from '@codemirror/lang-java';
import { php } from '@codemirror/lang-php';
import { sql } from '@codemirror/lang-sql';
import { yaml } from '@codemirror/lang-yaml';
import { xml } from '@codemirror/lang-xml';
import type { EditorLanguage } from './editor_api';

const MAKERS: Record<EditorLanguage, () => Extension> = {
  tsx: () => javascript({ jsx: true, typescript: true }),
  jsx: () => javascript({ jsx: true }),
  js: () => javascript(),
  html: () => html(),
  css: () => css(),
  json: () => json(),
  markdown: () => markdown(),
  python: () => python(),
  rust: () => rust(),
  cpp: () => cpp(),
  java: () => java(),
  php: () => php(),
  sql: () => sql(),
  yaml: () => yaml(),
  xml: () => xml(),
};

export function languageExtension(language: EditorLanguage): Extension {
  return MAKERS[language]();
}
