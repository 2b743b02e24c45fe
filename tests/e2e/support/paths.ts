import path from 'node:path';

export const REPO_DIR = path.resolve(__dirname, '../../..');
export const UI_DIR = path.join(REPO_DIR, 'ui');
export const DIST_DIR = path.join(UI_DIR, 'dist');
export const ARTIFACTS_DIR = path.join(REPO_DIR, 'tests/e2e/artifacts');
export const SCREENS_DIR = path.join(ARTIFACTS_DIR, 'screens');

export function buildDir(): string {
  return path.resolve(process.env.KELT_BUILD_DIR ?? path.join(REPO_DIR, 'build'));
}
