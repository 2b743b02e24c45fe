import { describe, expect, it } from 'vitest';
import { detectFramework, type Framework } from './framework';

describe('detectFramework', () => {
  const cases: [string[], Framework][] = [
    [[], 'general'],
    [['package.json', 'next.config.mjs', 'src'], 'nextjs'],
    [['package.json', 'vite.config.ts', 'src'], 'vue'],
    [['package.json', 'vue.config.js'], 'vue'],
    [['package.json', 'angular.json'], 'angular'],
    [['package.json', 'src', 'README.md'], 'react_node'],
    [['Package.JSON', 'Next.Config.js'], 'nextjs'],
    [['requirements.txt', 'manage.py'], 'django'],
    [['pyproject.toml', 'main.py', 'fastapi_app'], 'fastapi'],
    [['requirements.txt', 'main.py'], 'python'],
    [['pyproject.toml'], 'python'],
    [['Cargo.toml', 'src'], 'rust'],
    [['go.mod', 'main.go'], 'go'],
    [['pom.xml'], 'java'],
    [['build.gradle', 'settings.gradle'], 'java'],
    [['README.md', 'docs'], 'general'],
    // package.json decides before the Python and Rust markers are looked at.
    [['package.json', 'requirements.txt', 'Cargo.toml'], 'react_node'],
    [['requirements.txt', 'Cargo.toml'], 'python'],
  ];
  it.each(cases)('%j → %s', (names, expected) => {
    expect(detectFramework(names)).toBe(expected);
  });
});
