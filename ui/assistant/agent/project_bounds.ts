// Whether a path the model names lies inside the open project folder. The native side offers no
// command that resolves symbolic links, so "." and ".." are resolved here, lexically: a link inside
// the project that points elsewhere still counts as inside.

/** Absolute POSIX path with ".", ".." and repeated separators resolved; null for a relative path. */
export function resolveLexically(path: string): string | null {
  if (!path.startsWith('/')) return null;
  const parts: string[] = [];
  for (const part of path.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') parts.pop();
    else parts.push(part);
  }
  return `/${parts.join('/')}`;
}

/**
 * A relative path is outside: the native side resolves it against its own working folder, not
 * against the project. With no project open, every path is outside.
 */
export function isInsideFolder(path: string, folder: string): boolean {
  const target = resolveLexically(path);
  const root = resolveLexically(folder);
  if (target === null || root === null || !folder) return false;
  return target === root || target.startsWith(root === '/' ? '/' : `${root}/`);
}
