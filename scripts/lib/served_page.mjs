// What the interface benchmarks share: `kelt-code --serve` on a given HOME, headless Chromium,
// and the workspace page opened with a stand-in session token.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(path.resolve('ui/package.json'));
const { chromium } = require('playwright-core');

/** Starts the served host; resolves with its start address (which sets the session cookie). */
export async function startServedHost(binary, home) {
  const child = spawn(binary, ['--serve', '--port', '0'], { env: { ...process.env, HOME: home }, stdio: ['ignore', 'pipe', 'inherit'] });
  const startUrl = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:\d+\S*/.exec(out);
      if (m) resolve(m[0]);
    });
    child.on('exit', () => reject(new Error('kelt-code --serve ended')));
  });
  child.stdout.resume();
  return { startUrl, stop: () => child.kill() };
}

export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.KELT_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-dev-shm-usage'],
  });
}

/** A page on the workspace, signed in with a stand-in token; `beforeLoad` runs as an init script. */
export async function openWorkspace(browser, startUrl, beforeLoad) {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.addInitScript(() => {
    localStorage.setItem('kelt_token', 'bench');
    localStorage.setItem('kelt_onboarding_completed', 'true');
  });
  if (beforeLoad) await page.addInitScript(beforeLoad.script, beforeLoad.arg);
  await page.goto(startUrl);
  await page.goto(new URL('/app', startUrl).href);
  await page.waitForFunction(() => window.__KELT_WORKSPACE__);
  return page;
}

/** The value at percentile p of the figures (nearest rank). */
export function percentileOf(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}

/** One figure in milliseconds beside its budget (`budget` says it in words): "ok" when `within`. */
export function budgetLine(what, value, budget, within) {
  console.log(`${what.padEnd(46)} ${value.toFixed(1).padStart(8)} ms   budget ${budget}  ${within ? 'ok' : 'OVER'}`);
}
