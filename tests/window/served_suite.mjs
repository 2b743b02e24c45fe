// Served mode in a real browser: kelt-code --serve opened by headless Chromium.
//   node served_suite.mjs <kelt-code binary> <work dir>
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [binary, work] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const { chromium } = require(join(process.cwd(), 'ui/node_modules/playwright-core'));

const app = spawn(binary, ['--serve', '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
let printed = '';
const startUrl = await new Promise((resolve, reject) => {
  app.stdout.on('data', (d) => {
    printed += d;
    const m = /(http:\/\/127\.0\.0\.1:\d+\/\S+)/.exec(printed);
    if (m) resolve(m[1]);
  });
  app.on('exit', () => reject(new Error('kelt-code --serve ended: ' + printed)));
});
const origin = new URL(startUrl).origin;

// Another site on this machine, whose pages try the bridge.
const other = createServer((req, res) => { res.writeHead(200, { 'Content-Type': 'text/html' }); res.end('<p>otro sitio</p>'); });
await new Promise((r) => other.listen(0, '127.0.0.1', r));

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'] });
const context = await browser.newContext();
const page = await context.newPage();
after(async () => { await browser.close(); app.kill(); other.close(); });

test('the printed address signs the browser in and lands on the interface', async () => {
  const response = await page.goto(startUrl);
  assert.equal(new URL(page.url()).pathname, '/');
  assert.equal(response.status(), 200);
  assert.match(response.headers()['content-security-policy'], /connect-src 'self' http:\/\/127\.0\.0\.1:\*/);
  await page.waitForFunction(() => window.__KELT_HOST__ && window.__KELT_HOST__.mode === 'served');
  assert.equal(await page.evaluate(() => window.__KELT_HOST__.invoke('get_home_dir')), process.env.HOME);
  const cookies = await context.cookies();
  assert.equal(cookies.length, 1);
  assert.equal(cookies[0].httpOnly, true);
  assert.equal(cookies[0].sameSite, 'Strict');
});

test('calls travel over one socket, not as a request each', async () => {
  const requests = [];
  const onRequest = (r) => { if (r.url().includes('/__kelt/')) requests.push(r.url()); };
  page.on('request', onRequest);
  const homes = await page.evaluate(() => Promise.all([1, 2, 3].map(() => window.__KELT_HOST__.invoke('get_home_dir'))));
  page.off('request', onRequest);
  assert.deepEqual(homes, [process.env.HOME, process.env.HOME, process.env.HOME]);
  assert.deepEqual(requests, []);
});

test('while the socket cannot open, calls go as HTTP requests', async () => {
  // Every socket the page opens asks for an address the host refuses, or one the page's policy
  // forbids (which the browser blocks without a word).
  for (const target of ["location.origin.replace(/^http/, 'ws') + '/no-socket-here'", "'ws://127.0.0.1:9/'"]) {
    const cut = await context.newPage();
    await cut.addInitScript(`{ const Real = window.WebSocket;
      window.WebSocket = class extends Real { constructor() { super(${target}); } }; }`);
    const requests = [];
    cut.on('request', (r) => { if (r.url().endsWith('/__kelt/invoke')) requests.push(r.method()); });
    await cut.goto(origin + '/');
    await cut.waitForFunction(() => window.__KELT_HOST__ && window.__KELT_HOST__.mode === 'served');
    const homes = await cut.evaluate(async () => [await window.__KELT_HOST__.invoke('get_home_dir'), await window.__KELT_HOST__.invoke('get_home_dir')]);
    await cut.close();
    assert.deepEqual(homes, [process.env.HOME, process.env.HOME], target);
    assert.deepEqual(requests, ['POST', 'POST'], target);
  }
});

test('zsh output reaches the page as server-sent events, and kill stops the child', async () => {
  const result = await page.evaluate(async () => {
    const host = window.__KELT_HOST__;
    const events = [];
    host.onEvent(7, (m) => events.push(m));
    const pid = await host.invoke('plugin:shell|spawn', { program: 'zsh', args: ['-c', 'echo uno; echo dos; sleep 300'], options: {}, onEvent: 7 });
    while (events.length < 2) await new Promise((r) => setTimeout(r, 20));
    await host.invoke('plugin:shell|kill', { cmd: 'killChild', pid });
    while (!events.some((e) => e.event === 'Terminated')) await new Promise((r) => setTimeout(r, 20));
    let refused = null;
    try { await host.invoke('plugin:shell|spawn', { program: 'sh', args: [], options: {}, onEvent: 8 }); } catch (e) { refused = e; }
    return { events, refused };
  });
  assert.deepEqual(result.events, [
    { event: 'Stdout', payload: 'uno' }, { event: 'Stdout', payload: 'dos' },
    { event: 'Terminated', payload: { code: null, signal: 9 } }]);
  assert.match(result.refused, /program "sh" is not allowed: only zsh and ollama can be started/);
});

test('links open in a new browser tab only when the host allows the address', async () => {
  const opened = [];
  const context = page.context();
  const onPage = (p) => opened.push(p);
  context.on('page', onPage);
  const refusal = await page.evaluate(async () => {
    try { await window.__KELT_HOST__.invoke('plugin:opener|open_url', { url: 'file:///etc/hostname' }); return null; }
    catch (e) { return String(e); }
  });
  assert.equal(refusal, 'URL not allowed: only http, https, mailto and tel addresses can be opened');
  await page.evaluate((url) => window.__KELT_HOST__.invoke('plugin:opener|open_url', { url }), origin + '/__kelt/host.js');
  for (let i = 0; i < 50 && opened.length === 0; ++i) await new Promise((r) => setTimeout(r, 100));
  context.off('page', onPage);
  assert.equal(opened.length, 1, 'the allowed address opened one tab');
  await opened[0].close();
});

test('the secret works once; another browser and other sites get nothing', async () => {
  const stranger = await browser.newContext();
  const strangerPage = await stranger.newPage();
  assert.equal((await strangerPage.goto(startUrl)).status(), 403);
  assert.equal((await strangerPage.goto(origin + '/')).status(), 403);
  await stranger.close();

  const marker = join(work, 'other-site-reached-the-host');
  const otherPage = await context.newPage();
  await otherPage.goto(`http://127.0.0.1:${other.address().port}/`);
  const outcome = await otherPage.evaluate(async ([target, marker]) => {
    const body = JSON.stringify({ cmd: 'plugin:shell|spawn', args: { program: 'zsh', args: ['-c', 'touch ' + marker], options: {}, onEvent: 1 } });
    const tries = [];
    for (const init of [
      { method: 'POST', body, credentials: 'include', headers: { 'Content-Type': 'application/json' } },
      { method: 'POST', body, credentials: 'include', mode: 'no-cors', headers: { 'Content-Type': 'text/plain' } },
    ]) {
      try { const r = await fetch(target + '/__kelt/invoke', init); tries.push(r.type + ':' + r.status); } catch (e) { tries.push('refused'); }
    }
    // A WebSocket is not held back by the browser, and the session cookie goes with it.
    tries.push(await new Promise((resolve) => {
      const ws = new WebSocket(target.replace(/^http/, 'ws') + '/__kelt/socket?client=intruso');
      ws.onopen = () => { ws.send('1\n' + body); resolve('opened'); };
      ws.onerror = () => resolve('refused');
    }));
    return tries;
  }, [origin, marker]);
  await otherPage.close();
  assert.equal(outcome[0], 'refused');
  assert.equal(outcome[2], 'refused');
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(existsSync(marker), false);
});
