// Bridge round trips and time to first paint: kelt-code's window (WebKitGTK, desktop bridge) and
// served mode, beside plain Chromium loading the same page from served mode.
// kelt-code's first paint is what a user sees: the program started on its own (no WebDriver, no
// automation session), from the process start to the page's own first contentful paint, as its
// startup trace (KELT_STARTUP_TRACE) reports it; the median of FIRST_PAINT_RUNS launches.
//   node bench_host.mjs <kelt-code binary> <work dir>      (DISPLAY set to an X server)
import { spawn } from 'node:child_process';
import { createServer, request, Agent } from 'node:http';
import { mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { startServed } from './served_launch.mjs';
import { WebDriver } from './webdriver.mjs';

const [binary, work] = process.argv.slice(2);
const CALLS = 2000;
const COMMAND = 'get_home_dir';
const CHROMIUM_ARGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

// WebKit rounds performance.now() to whole milliseconds, so calls are timed in batches of BATCH
// sequential calls and each batch gives the mean time per call within it (for every client alike).
const BATCH = 20;
const FIRST_PAINT_RUNS = 5;
// In the page: warm up, then CALLS sequential invokes; answers sorted per-call times in ms.
const ROUND_TRIPS = `
  const host = window.__KELT_HOST__;
  for (let i = 0; i < 200; i++) await host.invoke(a[0]);
  const t = [];
  for (let b = 0; b < a[1] / a[2]; b++) {
    const s = performance.now();
    for (let i = 0; i < a[2]; i++) await host.invoke(a[0]);
    t.push((performance.now() - s) / a[2]);
  }
  return t.sort((x, y) => x - y);`;
// In the page: wall-clock time (ms since the epoch) of the first contentful paint.
const FIRST_PAINT = `
  const at = (e) => performance.timeOrigin + e.startTime;
  const seen = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
  if (seen) return at(seen);
  return await new Promise((resolve) => new PerformanceObserver((list) => {
    const e = list.getEntries().find((x) => x.name === 'first-contentful-paint');
    if (e) resolve(at(e));
  }).observe({ type: 'paint', buffered: true }));`;

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const fmt = (ms) => (ms < 10 ? ms.toFixed(3) : ms.toFixed(1)).padStart(8);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function freePort() {
  const server = createServer();
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

const require = createRequire(import.meta.url);

async function desktop() {
  const port = await freePort();
  const env = { ...process.env, XDG_DATA_HOME: join(work, 'data'), XDG_CACHE_HOME: join(work, 'cache') };
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  const wd = new WebDriver(`http://127.0.0.1:${port}`);
  for (let i = 0; i < 200; i++) { try { await wd.request('GET', '/status'); break; } catch { await sleep(50); } }
  try {
    await wd.start(binary, ['--automation']);
    await wd.setTimeouts({ script: 120000 });
    await wd.run('while (!window.__KELT_HOST__) await new Promise((r) => setTimeout(r, 10));');
    const times = await wd.run(ROUND_TRIPS, [COMMAND, CALLS, BATCH]);
    return { times };
  } finally {
    try { await wd.stop(); } catch {}
    driver.kill();
  }
}

// One plain launch of the window: its startup phases in ms since the process started, up to the
// page's first contentful paint; then the window is asked to close.
function traceLaunch(env) {
  return new Promise((resolve, reject) => {
    const app = spawn(binary, [], { env: { ...env, KELT_STARTUP_TRACE: '1' }, stdio: ['ignore', 'ignore', 'pipe'] });
    const phases = {};
    let err = '';
    const timer = setTimeout(() => app.kill('SIGKILL'), 60000);
    app.stderr.on('data', (d) => {
      err += d;
      for (const m of err.matchAll(/^startup (\S+) (\d+)$/gm)) phases[m[1]] = Number(m[2]);
      if ('first-contentful-paint' in phases) app.kill('SIGTERM');
    });
    app.on('exit', () => {
      clearTimeout(timer);
      if ('first-contentful-paint' in phases) resolve(phases);
      else reject(new Error('kelt-code gave no first paint: ' + err.slice(-2000)));
    });
  });
}

async function desktopFirstPaint() {
  const env = { ...process.env, XDG_DATA_HOME: join(work, 'data'), XDG_CACHE_HOME: join(work, 'cache') };
  const runs = [];
  for (let i = 0; i < FIRST_PAINT_RUNS; i++) runs.push(await traceLaunch(env));
  const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const phases = {};
  for (const name of Object.keys(runs[0])) phases[name] = median(runs.map((r) => r[name]));
  return phases;
}

// The server side alone: a keep-alive HTTP client, no browser.
async function servedRaw() {
  const { app, url } = await startServed(binary);
  try {
    const origin = new URL(url).origin;
    const agent = new Agent({ keepAlive: true, maxSockets: 1 });
    const get = (path, headers) => new Promise((resolve, reject) => {
      const req = request(origin + path, { agent, headers }, (res) => { res.resume(); res.on('end', () => resolve(res)); });
      req.on('error', reject);
      req.end();
    });
    const signIn = await get(new URL(url).pathname + new URL(url).search, {});
    const cookie = signIn.headers['set-cookie'][0].split(';')[0];
    const body = JSON.stringify({ cmd: COMMAND, args: {} });
    const call = () => new Promise((resolve, reject) => {
      const req = request(origin + '/__kelt/invoke', {
        agent, method: 'POST',
        headers: { Cookie: cookie, Origin: origin, 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) },
      }, (res) => { res.resume(); res.on('end', resolve); });
      req.on('error', reject);
      req.end(body);
    });
    for (let i = 0; i < 200; i++) await call();
    const t = [];
    for (let b = 0; b < CALLS / BATCH; b++) {
      const s = performance.now();
      for (let i = 0; i < BATCH; i++) await call();
      t.push((performance.now() - s) / BATCH);
    }
    agent.destroy();
    return { times: t.sort((x, y) => x - y) };
  } finally {
    app.kill();
  }
}

async function chromium() {
  const { chromium: pw } = require(join(process.cwd(), 'ui/node_modules/playwright-core'));
  const { app, url } = await startServed(binary);
  try {
    const launched = Date.now();
    const browser = await pw.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
    try {
      const page = await browser.newPage();
      await page.goto(url);
      await page.waitForFunction(() => !!window.__KELT_HOST__);
      const painted = await page.evaluate(`(async () => { ${FIRST_PAINT} })()`);
      const times = await page.evaluate(`((...a) => (async () => { ${ROUND_TRIPS} })())(${JSON.stringify(COMMAND)}, ${CALLS}, ${BATCH})`);
      return { times, firstPaint: painted - launched };
    } finally {
      await browser.close();
    }
  } finally {
    app.kill();
  }
}

mkdirSync(work, { recursive: true });
const phases = await desktopFirstPaint();
const rows = [
  ['kelt-code window (WebKitGTK), desktop bridge', { ...(await desktop()), firstPaint: phases['first-contentful-paint'] }],
  ['served mode, keep-alive HTTP client (no browser)', await servedRaw()],
  ['plain Chromium on served mode', await chromium()],
];
console.log(`${CALLS} round trips of ${COMMAND} in batches of ${BATCH} (per-call mean of each batch); ms; load ${require('node:os').loadavg()[0].toFixed(1)}`);
console.log('                                                     p50      p99   first paint');
for (const [name, r] of rows)
  console.log(`${name.padEnd(50)} ${fmt(pct(r.times, 50))} ${fmt(pct(r.times, 99))} ${r.firstPaint === undefined ? '       -' : fmt(r.firstPaint)}`);
console.log(`kelt-code start-up, median of ${FIRST_PAINT_RUNS} plain launches, ms since the process started: ` +
  Object.entries(phases).map(([k, v]) => `${k} ${v}`).join(', '));
const [d, , c] = rows.map((r) => r[1]);
console.log(`ratios kelt-code / Chromium: bridge p50 ${(pct(d.times, 50) / pct(c.times, 50)).toFixed(2)}, ` +
  `p99 ${(pct(d.times, 99) / pct(c.times, 99)).toFixed(2)}, first paint ${(d.firstPaint / c.firstPaint).toFixed(2)}`);
