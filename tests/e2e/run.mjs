// `npm run e2e` (from ui/): builds the interface when ui/dist is missing or older than its
// sources, then runs the Playwright suites with Debian's Chromium. Stops before anything runs
// when a program the suites need is missing, so that no suite is left out quietly.
import { spawnSync } from 'node:child_process';
import { accessSync, constants, readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const ui = path.join(repo, 'ui');
const SKIP = new Set(['node_modules', 'dist']);

function newestSource(dir) {
  let newest = 0;
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (SKIP.has(entry.name) || entry.name.startsWith('.')) continue;
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) newest = Math.max(newest, newestSource(full));
    else if (!/\.test\.tsx?$/.test(entry.name)) newest = Math.max(newest, statSync(full).mtimeMs);
  }
  return newest;
}

function builtAt() {
  try {
    return statSync(path.join(ui, 'dist/index.html')).mtimeMs;
  } catch {
    return 0;
  }
}

function run(cmd, args, opts = {}) {
  const r = spawnSync(cmd, args, { stdio: 'inherit', ...opts });
  if (r.status !== 0) process.exit(r.status ?? 1);
}

const nodeModules = path.join(ui, 'node_modules');
const buildDir = path.resolve(process.env.KELT_BUILD_DIR ?? path.join(repo, 'build'));
const needed = [
  [process.env.KELT_CHROMIUM ?? '/usr/bin/chromium', 'Chromium (scripts/deps.sh installs it; KELT_CHROMIUM overrides)'],
  [path.join(nodeModules, '.bin/playwright'), 'Playwright (scripts/deps.sh runs npm ci)'],
  [path.join(buildDir, 'src/desktop/kelt-code'), 'kelt-code (make build; KELT_BUILD_DIR names the build)'],
  [path.join(buildDir, 'companion/kelt-companion'), 'kelt-companion (make build; KELT_BUILD_DIR names the build)'],
];
const missing = needed.filter(([file]) => {
  try {
    accessSync(file, constants.X_OK);
    return false;
  } catch {
    return true;
  }
});
if (missing.length > 0) {
  for (const [file, what] of missing) console.error(`browser suites: ${file} is missing: ${what}`);
  process.exit(1);
}

if (builtAt() < newestSource(ui)) {
  console.log('Building the interface');
  run('npm', ['run', '--silent', 'build'], { cwd: ui });
}

run(
  path.join(nodeModules, '.bin/playwright'),
  // A forgotten test.only would leave the other tests out unnoticed.
  ['test', '-c', path.join(here, 'playwright.config.ts'), '--forbid-only', ...process.argv.slice(2)],
  {
    cwd: repo,
    // The suites live outside ui/; they find @playwright/test through NODE_PATH.
    env: { ...process.env, NODE_PATH: nodeModules, PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD: '1' },
  },
);
