// Which editor language a fenced block's info string names.
import type { EditorLanguage } from '../../../workspace/editor/editor_api';
import { languageForFile } from '../../../workspace/editor/languages';

// Names models write after the fence that are not file extensions.
const FENCE_NAMES: Record<string, string> = {
  typescript: 'ts',
  javascript: 'js',
  python: 'py',
  rust: 'rs',
  'c++': 'cpp',
  csharp: 'cs',
  'c#': 'cs',
  markdown: 'md',
};

const UNKNOWN = languageForFile('');

/** The editor language for a fence's info string, or null when the editor has none for it. */
export function fenceLanguage(info: string | undefined): EditorLanguage | null {
  const name = (info ?? '').trim().split(/\s/)[0].toLowerCase();
  if (!name) return null;
  const choice = languageForFile(`fence.${FENCE_NAMES[name] ?? name}`);
  return choice === UNKNOWN ? null : choice.language;
}
