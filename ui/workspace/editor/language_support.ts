// The CodeMirror language extension for each editor language. JavaScript and TypeScript (the start
// language) come with the editor; every other grammar is fetched the first time a file needs it.
import type { Extension } from '@codemirror/state';
import { javascript } from '@codemirror/lang-javascript';
import type { EditorLanguage } from './editor_api';

type Maker = () => Promise<Extension>;

const LOADERS: Record<EditorLanguage, Maker> = {
  tsx: async () => javascript({ jsx: true, typescript: true }),
  jsx: async () => javascript({ jsx: true }),
  js: async () => javascript(),
  html: async () => (await import('@codemirror/lang-html')).html(),
  css: async () => (await import('@codemirror/lang-css')).css(),
  json: async () => (await import('@codemirror/lang-json')).json(),
  markdown: async () => (await import('@codemirror/lang-markdown')).markdown(),
  python: async () => (await import('@codemirror/lang-python')).python(),
  rust: async () => (await import('@codemirror/lang-rust')).rust(),
  cpp: async () => (await import('@codemirror/lang-cpp')).cpp(),
  java: async () => (await import('@codemirror/lang-java')).java(),
  php: async () => (await import('@codemirror/lang-php')).php(),
  sql: async () => (await import('@codemirror/lang-sql')).sql(),
  yaml: async () => (await import('@codemirror/lang-yaml')).yaml(),
  xml: async () => (await import('@codemirror/lang-xml')).xml(),
};

const loaded = new Map<EditorLanguage, Extension>([
  ['tsx', javascript({ jsx: true, typescript: true })],
  ['jsx', javascript({ jsx: true })],
  ['js', javascript()],
]);

/** The extension when its grammar is already here (always for the JavaScript family). */
export function loadedLanguage(language: EditorLanguage): Extension | undefined {
  return loaded.get(language);
}

export async function loadLanguage(language: EditorLanguage): Promise<Extension> {
  const ready = loaded.get(language);
  if (ready) return ready;
  const extension = await LOADERS[language]();
  loaded.set(language, extension);
  return extension;
}
