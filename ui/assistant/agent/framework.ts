// Which stack a project uses, told from the names of its top-level entries alone.

export type Framework = 'nextjs' | 'vue' | 'angular' | 'react_node' | 'django' | 'fastapi' | 'python' | 'rust' | 'go' | 'java' | 'general';

/** Substring tests over the lower-cased names joined with blanks, first match wins. */
export function detectFramework(topLevelNames: readonly string[]): Framework {
  const names = topLevelNames.join(' ').toLowerCase();
  const has = (...parts: string[]) => parts.some((part) => names.includes(part));
  if (!names) return 'general';
  if (has('package.json')) {
    if (has('next.config', 'pages/', 'app/')) return 'nextjs';
    if (has('vite.config', 'vue')) return 'vue';
    if (has('angular.json')) return 'angular';
    return 'react_node';
  }
  if (has('requirements.txt', 'pyproject.toml')) {
    if (has('manage.py')) return 'django';
    if (has('main.py') && has('fastapi')) return 'fastapi';
    return 'python';
  }
  if (has('cargo.toml')) return 'rust';
  if (has('go.mod')) return 'go';
  if (has('pom.xml', 'build.gradle')) return 'java';
  return 'general';
}
