// Starts `kelt-code --serve` on a free port and answers once it prints its one-time address.
import { spawn } from 'node:child_process';

export async function startServed(binary) {
  const app = spawn(binary, ['--serve', '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  const url = await new Promise((resolve, reject) => {
    app.stdout.on('data', (d) => {
      out += d;
      const m = /(http:\/\/127\.0\.0\.1:\d+\/\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    app.on('exit', () => reject(new Error('kelt-code --serve ended: ' + out)));
  });
  return { app, url, origin: new URL(url).origin };
}
