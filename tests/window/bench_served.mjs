// Served mode's bridge round trip: headless Chromium on the served page calling a cheap native
// command through the page's bridge (one WebSocket), the same page calling it as one HTTP request
// each (the bridge's fallback), and plain clients with no browser: a keep-alive HTTP client and a
// WebSocket client, which show the server's own time plus loopback.
//   node bench_served.mjs <kelt-code binary>
import { request, Agent } from 'node:http';
import { connect } from 'node:net';
import { randomBytes } from 'node:crypto';
import { loadavg } from 'node:os';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { startServed } from './served_launch.mjs';

const [binary] = process.argv.slice(2);
const CALLS = Number(process.env.KELT_BENCH_CALLS || 2000);
const COMMAND = 'get_home_dir';
// performance.now() in a page is coarse (0.1 ms), so calls are timed in batches of BATCH
// sequential calls; each batch gives the mean time per call within it (for every client alike).
const BATCH = 20;
const CHROMIUM = process.env.KELT_CHROMIUM || '/usr/bin/chromium';
const CHROMIUM_ARGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const fmt = (ms) => ms.toFixed(3).padStart(8);

// Warms up, then CALLS calls of `call` in batches; answers the sorted per-call means in ms.
const TIMED = `async (call, calls, batch) => {
  for (let i = 0; i < 200; i++) await call();
  const t = [];
  for (let b = 0; b < calls / batch; b++) {
    const s = performance.now();
    for (let i = 0; i < batch; i++) await call();
    t.push((performance.now() - s) / batch);
  }
  return t.sort((x, y) => x - y);
}`;
const timed = eval(TIMED);

// The one-time secret signed the browser in; the plain clients use the session it got.
async function plainHttp(cookie, origin) {
  const agent = new Agent({ keepAlive: true, maxSockets: 1 });
  const body = JSON.stringify({ cmd: COMMAND, args: {} });
  const call = () => new Promise((resolve, reject) => {
    const req = request(origin + '/__kelt/invoke', {
      agent, method: 'POST',
      headers: { Cookie: cookie, Origin: origin, 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) },
    }, (res) => { res.resume(); res.on('end', resolve); });
    req.on('error', reject);
    req.end(body);
  });
  try { return await timed(call, CALLS, BATCH); } finally { agent.destroy(); }
}

// A bare WebSocket client: masked text frames out, unmasked ones back.
async function plainSocket(cookie, origin) {
  const { port } = new URL(origin);
  const socket = connect(Number(port), '127.0.0.1');
  socket.setNoDelay(true);
  await new Promise((r) => socket.once('connect', r));
  socket.write(`GET /__kelt/socket?client=bench HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nOrigin: ${origin}\r\nCookie: ${cookie}\r\n` +
    `Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: ${randomBytes(16).toString('base64')}\r\n\r\n`);
  let buffer = Buffer.alloc(0);
  let waiting = null;
  let opened = false;
  socket.on('data', (d) => {
    buffer = Buffer.concat([buffer, d]);
    if (!opened) {
      const end = buffer.indexOf('\r\n\r\n');
      if (end < 0) return;
      if (!buffer.subarray(0, 13).toString().includes(' 101')) { socket.destroy(); waiting?.(false); return; }
      opened = true;
      buffer = buffer.subarray(end + 4);
      waiting?.(true);
    }
    while (buffer.length >= 2) {
      let length = buffer[1] & 0x7f, at = 2;
      if (length === 126) { if (buffer.length < 4) return; length = buffer.readUInt16BE(2); at = 4; }
      if (buffer.length < at + length) return;
      buffer = buffer.subarray(at + length);
      const w = waiting; waiting = null; w?.();
    }
  });
  // A host without the socket (an older build) has no figure here.
  if (!opened && (await new Promise((r) => { waiting = r; })) === false) return null;
  let id = 0;
  const call = () => new Promise((resolve) => {
    waiting = resolve;
    const payload = Buffer.from(`${++id}\n` + JSON.stringify({ cmd: COMMAND, args: {} }));
    const mask = randomBytes(4);
    for (let i = 0; i < payload.length; i++) payload[i] ^= mask[i & 3];
    socket.write(Buffer.concat([Buffer.from([0x81, 0x80 | payload.length]), mask, payload]));
  });
  try { return await timed(call, CALLS, BATCH); } finally { socket.destroy(); }
}

async function chromium(url) {
  const require = createRequire(import.meta.url);
  const { chromium: pw } = require(join(process.cwd(), 'ui/node_modules/playwright-core'));
  const browser = await pw.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
  try {
    const page = await (await browser.newContext()).newPage();
    await page.goto(url);
    await page.waitForFunction(() => !!window.__KELT_HOST__);
    const run = (call) => page.evaluate(`(${TIMED})(${call}, ${CALLS}, ${BATCH})`);
    const bridge = await run(`() => window.__KELT_HOST__.invoke(${JSON.stringify(COMMAND)})`);
    const perRequest = await run(`() => fetch('/__kelt/invoke', { method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ cmd: ${JSON.stringify(COMMAND)}, args: {} }) }).then((r) => r.json())`);
    const [session] = await page.context().cookies();
    return { bridge, perRequest, cookie: `${session.name}=${session.value}` };
  } finally {
    await browser.close();
  }
}

const { app, url, origin } = await startServed(binary);
try {
  const browser = await chromium(url);
  const rows = [
    ['Chromium, the page\'s bridge (one WebSocket)', browser.bridge],
    ['Chromium, one HTTP request per call (fallback)', browser.perRequest],
    ['no browser: keep-alive HTTP client', await plainHttp(browser.cookie, origin)],
    ['no browser: WebSocket client', await plainSocket(browser.cookie, origin)],
  ];
  console.log(`served mode: ${CALLS} round trips of ${COMMAND} in batches of ${BATCH} (per-call mean of each batch); ms; ` +
    `load ${loadavg()[0].toFixed(1)}`);
  console.log(`${''.padEnd(50)}      p50      p99`);
  for (const [name, times] of rows)
    console.log(`${name.padEnd(50)} ${times ? fmt(pct(times, 50)) : '       -'} ${times ? fmt(pct(times, 99)) : '       -'}`);
} finally {
  app.kill();
}
