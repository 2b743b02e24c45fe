// "Copiar Código al Editor": the code goes into the review flow, never straight over the editor's
// buffer, so unsaved edits survive a rejection.
export interface OfferDeps {
  /** The file the editor shows and its buffer text (with unsaved edits); null when none is open. */
  currentFile(): { path: string; text: string | null } | null;
  projectPath(): string;
  readFile(path: string): Promise<string>;
  fileExists(path: string): Promise<boolean>;
  createFile(path: string): Promise<void>;
  refreshTree(): Promise<void>;
  openFile(path: string): Promise<void>;
  proposeReview(path: string, originalCode: string, newCode: string): Promise<void>;
  showCode(): void;
}

const EXTENSIONS: Record<string, string> = {
  ts: 'ts', typescript: 'ts', tsx: 'tsx', js: 'js', javascript: 'js', jsx: 'jsx', py: 'py', python: 'py',
  rust: 'rs', rs: 'rs', go: 'go', java: 'java', c: 'c', cpp: 'cpp', 'c++': 'cpp', cs: 'cs', csharp: 'cs',
  html: 'html', css: 'css', json: 'json', sql: 'sql', sh: 'sh', bash: 'sh', shell: 'sh', zsh: 'sh',
  yaml: 'yaml', yml: 'yaml', md: 'md', markdown: 'md', php: 'php', rb: 'rb', ruby: 'rb', swift: 'swift',
  kotlin: 'kt', kt: 'kt', sol: 'sol', solidity: 'sol', dockerfile: 'Dockerfile',
};

/** The name offered for a new file, from the first block's language tag. */
export function suggestedFileName(language: string): string {
  const ext = EXTENSIONS[language.toLowerCase()];
  if (ext === 'Dockerfile') return 'Dockerfile';
  return `enjambre.${ext ?? 'txt'}`;
}

export type NameCheck = { ok: true; relative: string } | { ok: false; reason: 'empty' | 'outside' };

/** A name typed for the new file: relative to the project, no ".." and no absolute path. */
export function checkFileName(name: string): NameCheck {
  const relative = name.trim().replace(/\\/g, '/');
  if (!relative || relative.endsWith('/')) return { ok: false, reason: 'empty' };
  const parts = relative.split('/');
  if (relative.startsWith('/') || /^[a-zA-Z]:/.test(relative) || parts.some((p) => p === '..' || p === '')) {
    return { ok: false, reason: 'outside' };
  }
  return { ok: true, relative: parts.filter((p) => p !== '.').join('/') };
}

/**
 * With a file open: a review of the code against the buffer as it is now. Returns 'needs-name'
 * when no file is open (the caller asks for one and calls `offerCodeAsNewFile`).
 */
export async function offerCode(code: string, deps: OfferDeps): Promise<'review' | 'needs-name'> {
  const current = deps.currentFile();
  if (!current) return 'needs-name';
  const original = current.text ?? (await deps.readFile(current.path));
  await deps.proposeReview(current.path, original, code);
  deps.showCode();
  return 'review';
}

/**
 * The named file in the project: an existing one is reviewed against its text; a new one is
 * created empty so the editor can show the code as a reviewable change.
 */
export async function offerCodeAsNewFile(code: string, relative: string, deps: OfferDeps): Promise<string> {
  const root = deps.projectPath().replace(/[\\/]+$/, '');
  const path = `${root}/${relative}`;
  let original = '';
  if (await deps.fileExists(path)) {
    original = await deps.readFile(path);
  } else {
    await deps.createFile(path);
    await deps.refreshTree();
  }
  await deps.openFile(path);
  await deps.proposeReview(path, original, code);
  deps.showCode();
  return path;
}
