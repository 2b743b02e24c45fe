// `kelt-code --serve`: the real host with its native commands, for suites that need them.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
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

export interface ServedHostOptions {
  env?: NodeJS.ProcessEnv;
  /** Handed to `kelt-code --companion-url`, the way a user points the product at a companion. */
  companionUrl?: string;
}

export async function startServedHost(opts: ServedHostOptions = {}): Promise<ServedHost> {
  if (!existsSync(servedBinary())) throw new Error(`kelt-code is not built: ${servedBinary()} (set KELT_BUILD_DIR)`);
  const args = ['--serve', '--port', '0', ...(opts.companionUrl ? ['--companion-url', opts.companionUrl] : [])];
  const child = spawn(servedBinary(), args, { env: opts.env ?? process.env, stdio: ['ignore', 'pipe', 'pipe'] });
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
