// Reading `git status -s` output into the entries the panel lists.

export type ChangeKind = 'added' | 'modified' | 'deleted' | 'untracked' | 'renamed' | 'copied' | 'conflicted';

export interface GitChange {
  /** The trimmed line up to its first space, e.g. "M", "??", "UU". */
  code: string;
  /** The rest of the line after that space, as git wrote it. */
  file: string;
  /** The file as the user should read it: git's quoting undone. */
  display: string;
  badge: string;
  color: string;
  kind: ChangeKind | null;
}

export const MODIFIED_COLOR = '#febc2e';
export const OTHER_COLOR = '#28c840';

// Unmerged pairs from git's short format; "AA" and "DD" are conflicts too, not additions or deletions.
const CONFLICT_CODES = new Set(['DD', 'AU', 'UD', 'UA', 'DU', 'AA', 'UU']);

const KIND_BY_LETTER: Record<string, ChangeKind> = {
  A: 'added',
  M: 'modified',
  T: 'modified',
  D: 'deleted',
  '?': 'untracked',
  R: 'renamed',
  C: 'copied',
  U: 'conflicted',
};

export function parseChanges(text: string): GitChange[] {
  return text
    .split(/\r?\n/)
    .filter((line) => line.trim() !== '')
    .map(parseLine);
}

function parseLine(line: string): GitChange {
  const trimmed = line.trim();
  const space = trimmed.indexOf(' ');
  const code = space < 0 ? trimmed : trimmed.slice(0, space);
  const file = space < 0 ? '' : trimmed.slice(space + 1);
  const badge = code.charAt(0) || code.charAt(1);
  return {
    code,
    file,
    display: unquotePaths(file),
    badge,
    color: badge === 'M' ? MODIFIED_COLOR : OTHER_COLOR,
    kind: CONFLICT_CODES.has(code) ? 'conflicted' : (KIND_BY_LETTER[badge] ?? null),
  };
}

// Git never leaves a bare double quote in a path, so every quote opens a quoted path
// (a rename line may hold two).
const QUOTED = /"((?:[^"\\]|\\[\s\S])*)"/g;
const ESCAPE = /\\([0-7]{3}|[\s\S])|[^\\]+/g;
const SIMPLE_ESCAPES: Record<string, number> = {
  a: 7, b: 8, t: 9, n: 10, v: 11, f: 12, r: 13, '"': 34, '\\': 92,
};

/** Undoes git's C-style path quoting: `"a b.txt"` → `a b.txt`, octal escapes are UTF-8 bytes. */
export function unquotePaths(file: string): string {
  return file.replace(QUOTED, (_, body: string) => unescapeBody(body));
}

function unescapeBody(body: string): string {
  const encoder = new TextEncoder();
  const bytes: number[] = [];
  for (const match of body.matchAll(ESCAPE)) {
    const escaped = match[1];
    if (escaped === undefined) bytes.push(...encoder.encode(match[0]));
    else if (escaped.length === 3) bytes.push(parseInt(escaped, 8) & 0xff);
    else if (escaped in SIMPLE_ESCAPES) bytes.push(SIMPLE_ESCAPES[escaped]);
    else bytes.push(...encoder.encode(escaped));
  }
  return new TextDecoder().decode(Uint8Array.from(bytes));
}
