// What the companion benchmarks share: a kelt-companion on a fresh data folder and a free
// port, and accounts signed up through the outbox's codes.
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export async function startCompanion(binary, extraArgs = []) {
  const dataDir = mkdtempSync(path.join(os.tmpdir(), 'kelt-bench-companion-'));
  const child = spawn(binary, ['--port', '0', '--data-dir', dataDir, '--hash-ops', '1', '--hash-mem-kib', '64',
    // Every benchmark client is on loopback, which the code-mail limit counts as one client.
    '--code-mails-per-client', '1000000', ...extraArgs], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const base = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /listening on (http:\/\/\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    child.on('exit', () => reject(new Error('kelt-companion ended before it was ready')));
  });
  const seenMail = new Set();

  const call = async (method, route, body, token) => {
    const headers = { 'Content-Type': 'application/json' };
    if (token) headers.Authorization = `Bearer ${token}`;
    const answer = await fetch(base + route, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    if (!answer.ok) throw new Error(`${method} ${route}: ${answer.status} ${await answer.text()}`);
    return answer;
  };

  // Registers, verifies with the code from the outbox and signs in; the first account is the CEO.
  const signUp = async (email, password = 'clave1234') => {
    await call('POST', '/api/register', { email, password, firstName: 'Bench', lastName: 'Mark', pseudonym: email.split('@')[0] });
    const outbox = path.join(dataDir, 'outbox');
    let code;
    for (let waited = 0; !code && waited < 5000; waited += 20) {
      await new Promise((r) => setTimeout(r, 20));
      for (const mail of readdirSync(outbox).filter((f) => f.endsWith('.eml') && !seenMail.has(f))) {
        const text = readFileSync(path.join(outbox, mail), 'utf8');
        if (!text.includes(email)) continue;
        seenMail.add(mail);
        code = /\n {4}(\d{6})\r\n/.exec(text)?.[1];
      }
    }
    if (!code) throw new Error(`no code mailed to ${email}`);
    await call('POST', '/api/verify-email', { email, code });
    const { token } = await (await call('POST', '/api/login', { email, password })).json();
    return token;
  };

  const stop = () => {
    child.kill('SIGTERM');
    rmSync(dataDir, { recursive: true, force: true });
  };
  return { base, dataDir, call, signUp, stop };
}

export function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}
