// `kelt-code --serve`: the real host with its native commands, for suites that need them.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import type { BrowserContext, Page } from '@playwright/test';
import { buildDir } from './paths';

export interface ServedHost {
  /** The per-launch address that sets the session cookie and lands on the interface. */
  startUrl: string;
  origin: string;
  close(): Promise<void>;
}

export function servedBinary(): string {
  return path.join(buildDir(), 'src/desktop/kelt-code');
}

export async function startServedHost(env: NodeJS.ProcessEnv = process.env): Promise<ServedHost> {
  if (!existsSync(servedBinary())) throw new Error(`kelt-code is not built: ${servedBinary()} (set KELT_BUILD_DIR)`);
  const child = spawn(servedBinary(), ['--serve', '--port', '0'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const log: string[] = [];
  child.stderr!.on('data', (d) => log.push(String(d)));
  const startUrl = await new Promise<string>((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`kelt-code --serve did not start:\n${log.join('')}`)), 20000);
    child.stdout!.on('data', (d) => {
      out += String(d);
      const line = out.split('\n').find((l) => l.includes('http://127.0.0.1:'));
      const url = line && /http:\/\/127\.0\.0\.1:\d+\S*/.exec(line)?.[0];
      if (url) {
        clearTimeout(timer);
        resolve(url);
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`kelt-code --serve exited with ${code}:\n${log.join('')}`));
    });
  });
  child.stdout!.resume();
  return { startUrl, origin: new URL(startUrl).origin, close: () => stopChild(child) };
}

async function stopChild(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
  await exited;
  clearTimeout(timer);
}

/**
 * Points the interface at a companion by writing its address into the entry page's setting
 * before the interface's script runs (for hosts whose entry page is compiled in). The page is
 * not rewritten in transit: Chromium counts a substituted document as outside the loopback
 * address space and would then refuse its calls to the companion.
 */
export async function pointAtCompanion(target: Page | BrowserContext, companionUrl: string): Promise<void> {
  await target.addInitScript((url: string) => {
    // The document turns "interactive" after parsing and before deferred module scripts run.
    document.addEventListener('readystatechange', () => {
      if (document.readyState !== 'interactive') return;
      const meta = document.querySelector('meta[name="kelt-companion-url"]');
      if (meta) meta.setAttribute('content', url);
    });
  }, companionUrl);
}
