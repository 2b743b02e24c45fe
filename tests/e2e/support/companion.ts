// The real companion service on a fresh data folder, and its mail outbox.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, promises as fs, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildDir } from './paths';

export interface Companion {
  url: string;
  dataDir: string;
  /** The newest 6-digit code mailed to this address. */
  latestCode(email: string): Promise<string>;
  stop(): Promise<void>;
}

export function companionBinary(): string {
  return path.join(buildDir(), 'companion/kelt-companion');
}

export function hasCompanion(): boolean {
  return existsSync(companionBinary());
}

/** `extraArgs`: more command-line options, such as `--project-roots`. */
export async function startCompanion(extraArgs: string[] = []): Promise<Companion> {
  const dataDir = mkdtempSync(path.join(os.tmpdir(), 'kelt-e2e-companion-'));
  const env = Object.fromEntries(Object.entries(process.env).filter(([k]) => !k.startsWith('KELT_')));
  // Cheap password hashing keeps the machine free for the browser; nothing else differs.
  const child = spawn(
    companionBinary(),
    ['--host', '127.0.0.1', '--port', '0', '--data-dir', dataDir, '--threads', '8', '--hash-ops', '1', '--hash-mem-kib', '8192',
      // Every browser test is on loopback, which the code-mail limit counts as one client.
      '--code-mails-per-client', '1000000', ...extraArgs],
    { env, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  const log: string[] = [];
  child.stderr!.on('data', (d) => log.push(String(d)));
  const url = await new Promise<string>((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`companion did not start:\n${log.join('')}`)), 20000);
    child.stdout!.on('data', (d) => {
      out += String(d);
      const m = /kelt-companion listening on (http:\/\/[\d.]+:\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`companion exited with ${code}:\n${log.join('')}`));
    });
  });
  child.stdout!.resume();

  return {
    url,
    dataDir,
    latestCode: (email) => latestCode(path.join(dataDir, 'outbox'), email),
    stop: () => stopChild(child).then(() => rmSync(dataDir, { recursive: true, force: true })),
  };
}

async function stopChild(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
  await exited;
  clearTimeout(timer);
}

async function latestCode(outbox: string, email: string): Promise<string> {
  const names = (await fs.readdir(outbox).catch(() => [] as string[])).filter((n) => n.endsWith('.eml'));
  // Names only order mails to the second; the write time orders them exactly.
  const mails = await Promise.all(names.map(async (n) => ({ file: path.join(outbox, n), at: (await fs.stat(path.join(outbox, n))).mtimeMs })));
  mails.sort((a, b) => b.at - a.at);
  for (const { file } of mails) {
    const mail = await fs.readFile(file, 'utf8');
    const split = mail.indexOf('\r\n\r\n');
    const headers = mail.slice(0, split);
    if (!headers.toLowerCase().includes(`\r\nto: <${email.toLowerCase()}>`)) continue;
    const code = /\b(\d{6})\b/.exec(mail.slice(split))?.[1];
    if (code) return code;
  }
  throw new Error(`no code mailed to ${email} in ${outbox}`);
}

/** Registers and verifies an account straight over HTTP (the first account of a service is its CEO). */
export async function createAccount(companion: Companion, email: string, password: string): Promise<void> {
  const post = async (p: string, body: object) => {
    const res = await fetch(companion.url + p, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    if (!res.ok) throw new Error(`${p}: ${res.status} ${await res.text()}`);
  };
  await post('/api/register', { email, password, firstName: 'Ada', lastName: 'Lovelace', pseudonym: 'ada' });
  await post('/api/verify-email', { email, code: await companion.latestCode(email) });
}
