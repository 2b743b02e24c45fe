// Start-up and idle memory of kelt-code's window.
// Start-up: RUNS plain launches (no WebDriver, no automation) with KELT_STARTUP_TRACE; each phase's
// median, fastest and slowest, in ms since the process started, up to the page's first contentful paint.
// Memory: resident (RSS) and proportional (PSS) memory of the host, the network process and the web
// process once the login screen has idled SETTLE_MS; then the same in the workspace, reached
// through WebKitWebDriver with a session stored beforehand.
//   node bench_startup.mjs <kelt-code binary> <work dir>      (DISPLAY set to an X server)
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { descendants, programOf, windowMemory } from './process_memory.mjs';
import { WebDriver } from './webdriver.mjs';

const [binary, work] = process.argv.slice(2);
const RUNS = 5;
const SETTLE_MS = 8000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const home = join(work, 'home');
mkdirSync(join(home, 'QuillfenCode'), { recursive: true });
writeFileSync(join(home, 'QuillfenCode', 'hola.ts'), 'export const saludo = "hola";\n');
const env = {
  ...process.env,
  HOME: home,
  XDG_DATA_HOME: join(work, 'data'),
  XDG_CONFIG_HOME: join(work, 'config'),
  XDG_CACHE_HOME: join(work, 'cache'),
};

// A plain launch: resolves with the phases once the page reports its first contentful paint, the
// program still running; stop() closes it.
function launch() {
  return new Promise((resolve, reject) => {
    const app = spawn(binary, [], { env: { ...env, KELT_STARTUP_TRACE: '1' }, stdio: ['ignore', 'ignore', 'pipe'] });
    const phases = {};
    let err = '';
    const timer = setTimeout(() => app.kill('SIGKILL'), 60000);
    const stop = () => new Promise((done) => {
      if (app.exitCode !== null || app.signalCode !== null) return done();
      app.once('exit', done);
      app.kill('SIGTERM');
    });
    app.stderr.on('data', (d) => {
      err += d;
      for (const m of err.matchAll(/^startup (\S+) (\d+)$/gm)) phases[m[1]] = Number(m[2]);
      if ('first-contentful-paint' in phases) {
        const cpuMs = 10 * [app.pid, ...descendants(app.pid)].reduce((sum, pid) => sum + cpuTicks(pid), 0);
        resolve({ phases, cpuMs, pid: app.pid, stop });
      }
    });
    app.on('exit', () => {
      clearTimeout(timer);
      reject(new Error('kelt-code gave no first paint: ' + err.slice(-2000)));
    });
  });
}

function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(f[11]) + Number(f[12]);
  } catch {
    return 0;
  }
}

// Memory after SETTLE_MS of idling, and the CPU share of the host and its helpers over the last second.
async function settledMemory(hostPid) {
  await sleep(SETTLE_MS - 1000);
  const pids = () => [hostPid, ...descendants(hostPid)];
  const before = pids().reduce((s, p) => s + cpuTicks(p), 0);
  await sleep(1000);
  const after = pids().reduce((s, p) => s + cpuTicks(p), 0);
  // Clock ticks are hundredths of a second: ticks in one second are a percentage.
  return { rows: windowMemory(hostPid), cpu: after - before };
}

function printMemory(title, { rows, cpu }) {
  const mb = (kib) => (kib / 1024).toFixed(1).padStart(8);
  console.log(`\n${title}: idle memory after ${SETTLE_MS / 1000} s, MB (CPU of all of them over the last second: ${cpu.toFixed(0)} %)`);
  console.log('process                      RSS      PSS');
  const three = rows.filter((r) => r.role !== 'other');
  for (const r of rows) console.log(`${(r.role + (r.pids.length > 1 ? ` (${r.pids.length})` : '')).padEnd(22)} ${mb(r.rss)} ${mb(r.pss)}`);
  const sum = (k) => three.reduce((s, r) => s + r[k], 0);
  console.log(`${'total (host and WebKit)'.padEnd(22)} ${mb(sum('rss'))} ${mb(sum('pss'))}`);
}

async function freePort() {
  const server = createServer();
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

// The workspace needs a stored session: WebKitWebDriver sets one and opens "/app".
async function workspaceMemory() {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  const wd = new WebDriver(`http://127.0.0.1:${port}`);
  for (let i = 0; i < 200; i++) { try { await wd.request('GET', '/status'); break; } catch { await sleep(50); } }
  try {
    await wd.start(binary, ['--automation']);
    await wd.setTimeouts({ script: 60000 });
    await wd.execute(`localStorage.setItem('kelt_token', 'bench'); localStorage.setItem('kelt_onboarding_completed', 'true');`);
    await wd.navigate('app://localhost/app');
    // The workspace may reload the page once while it starts: wait again in the new page.
    for (let attempt = 1; ; attempt++) {
      try {
        await wd.run(`for (let i = 0; i < 800 && !document.querySelector('[role="treeitem"]'); i++) await new Promise((r) => setTimeout(r, 25));
          if (!document.querySelector('[role="treeitem"]')) throw new Error('the workspace did not open its project');`);
        break;
      } catch (e) {
        if (attempt === 3 || !/unload/.test(e.message)) throw e;
      }
    }
    const host = descendants(driver.pid).find((pid) => programOf(pid) === 'kelt-code');
    return await settledMemory(host);
  } finally {
    try { await wd.stop(); } catch {}
    driver.kill();
  }
}

mkdirSync(work, { recursive: true });
const runs = [];
const cpu = [];
for (let i = 0; i < RUNS; i++) {
  const run = await launch();
  runs.push(run.phases);
  cpu.push(run.cpuMs);
  await run.stop();
}
console.log(`kelt-code start-up over ${RUNS} plain launches, ms since the process started`);
console.log('phase                        median  fastest  slowest');
const names = Object.keys(runs[0]).sort((a, b) => runs[0][a] - runs[0][b]);
for (const name of names) {
  const xs = runs.map((r) => r[name]).filter((x) => x !== undefined);
  console.log(`${name.padEnd(26)} ${String(median(xs)).padStart(8)} ${String(Math.min(...xs)).padStart(8)} ${String(Math.max(...xs)).padStart(8)}`);
}
console.log(`first contentful paint, median of ${RUNS}: ${median(runs.map((r) => r['first-contentful-paint']))} ms ` +
  `(each: ${runs.map((r) => r['first-contentful-paint']).join(', ')})`);
// Wall time stretches with the machine's load; the processor time the window's processes spent up to
// the first paint much less.
console.log(`processor time of the window's processes up to the first paint, median: ${median(cpu)} ms (each: ${cpu.join(', ')})`);

const login = await launch();
try {
  printMemory('login screen', await settledMemory(login.pid));
} finally {
  await login.stop();
}
try {
  printMemory('workspace (opened through WebKitWebDriver)', await workspaceMemory());
} catch (e) {
  console.log(`\nworkspace: not measured (${e.message.split('\n')[0]})`);
}
