// Which editor language and status label a file gets from its name.
import type { EditorLanguage } from './editor_api';

export interface LanguageChoice {
  language: EditorLanguage;
  label: string;
}

const BY_EXTENSION: Record<string, LanguageChoice> = {
  ts: { language: 'tsx', label: 'TSX' },
  tsx: { language: 'tsx', label: 'TSX' },
  js: { language: 'jsx', label: 'JSX' },
  jsx: { language: 'jsx', label: 'JSX' },
  html: { language: 'html', label: 'HTML' },
  htm: { language: 'html', label: 'HTML' },
  css: { language: 'css', label: 'CSS' },
  scss: { language: 'css', label: 'CSS' },
  less: { language: 'css', label: 'CSS' },
  json: { language: 'json', label: 'JSON' },
  md: { language: 'markdown', label: 'Markdown' },
  mdx: { language: 'markdown', label: 'Markdown' },
  py: { language: 'python', label: 'Python' },
  pyw: { language: 'python', label: 'Code' },
  rs: { language: 'rust', label: 'Rust' },
  c: { language: 'cpp', label: 'C' },
  cpp: { language: 'cpp', label: 'C++' },
  cxx: { language: 'cpp', label: 'C++' },
  h: { language: 'cpp', label: 'C++' },
  hpp: { language: 'cpp', label: 'C++' },
  cs: { language: 'cpp', label: 'C#' },
  java: { language: 'java', label: 'Java' },
  php: { language: 'php', label: 'PHP' },
  sql: { language: 'sql', label: 'SQL' },
  yml: { language: 'yaml', label: 'YAML' },
  yaml: { language: 'yaml', label: 'YAML' },
  xml: { language: 'xml', label: 'XML' },
  svg: { language: 'xml', label: 'XML' },
};

const OTHER: LanguageChoice = { language: 'js', label: 'Code' };

/** The start language of the editor and the cursor status. */
export const START_LANGUAGE: LanguageChoice = BY_EXTENSION.tsx;

/** By the last extension of the file name, ignoring case. */
export function languageForFile(fileName: string): LanguageChoice {
  const base = fileName.slice(Math.max(fileName.lastIndexOf('/'), fileName.lastIndexOf('\\')) + 1);
  const dot = base.lastIndexOf('.');
  if (dot < 0) return OTHER;
  return BY_EXTENSION[base.slice(dot + 1).toLowerCase()] ?? OTHER;
}

/** The status bar's language picker, in its order. */
export const PICKER_ENTRIES: ReadonlyArray<{ label: string; ext: string }> = [
  { label: 'TypeScript / TSX', ext: 'tsx' },
  { label: 'JavaScript / JSX', ext: 'jsx' },
  { label: 'HTML', ext: 'html' },
  { label: 'CSS / SCSS', ext: 'css' },
  { label: 'JSON', ext: 'json' },
  { label: 'Markdown', ext: 'md' },
  { label: 'Python', ext: 'py' },
  { label: 'Rust', ext: 'rs' },
  { label: 'C / C++', ext: 'cpp' },
  { label: 'C#', ext: 'cs' },
  { label: 'Java', ext: 'java' },
  { label: 'PHP', ext: 'php' },
  { label: 'SQL', ext: 'sql' },
  { label: 'YAML', ext: 'yml' },
  { label: 'XML / SVG', ext: 'xml' },
];

/** A picker entry sets the language as for a file named "file." + its extension. */
export function languageForPickerEntry(ext: string): LanguageChoice {
  return languageForFile(`file.${ext}`);
}
