// The real window under a display: kelt-code --automation driven by WebKitWebDriver.
//   node window_suite.mjs <kelt-code binary> <work dir>
// Needs DISPLAY (an Xvfb), WebKitWebDriver on PATH; scripts/window-test.sh sets that up.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, mkdirSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { captureFirstFrame } from './first_frame.mjs';
import { WebDriver } from './webdriver.mjs';

const [binary, work] = process.argv.slice(2);
const opened = join(work, 'opened-urls.txt');
// The window's home: its default project folder holds one file for the workspace test.
const home = join(work, 'home');
const project = join(home, 'QuillfenCode');
mkdirSync(project, { recursive: true });
writeFileSync(join(project, 'hola.ts'), 'export const saludo = "hola";\n');

// The desktop's default handler for web links, during the suite: a program that writes the URL down.
function installTestOpener(env) {
  const apps = join(env.XDG_DATA_HOME, 'applications');
  mkdirSync(apps, { recursive: true });
  mkdirSync(env.XDG_CONFIG_HOME, { recursive: true });
  const script = join(work, 'test-opener.sh');
  writeFileSync(script, `#!/bin/sh\necho "$1" >> '${opened}'\n`, { mode: 0o755 });
  writeFileSync(join(apps, 'kelt-test-opener.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test opener\nExec=${script} %u\nNoDisplay=true\n` +
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;x-scheme-handler/ftp;\n');
  const handlers = ['http', 'https', 'mailto', 'tel', 'ftp'].map((s) => `x-scheme-handler/${s}=kelt-test-opener.desktop`);
  writeFileSync(join(env.XDG_CONFIG_HOME, 'mimeapps.list'), `[Default Applications]\n${handlers.join('\n')}\n`);
}

async function freePort() {
  const server = createServer();
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

async function startDriver(extraEnv = {}) {
  const port = await freePort();
  const env = {
    ...process.env,
    ...extraEnv,
    HOME: home,
    XDG_DATA_HOME: join(work, 'data'),
    XDG_CONFIG_HOME: join(work, 'config'),
    XDG_CACHE_HOME: join(work, 'cache'),
  };
  installTestOpener(env);
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'inherit', 'inherit'] });
  const wd = new WebDriver(`http://127.0.0.1:${port}`);
  for (let i = 0; i < 200; i++) {
    try { await wd.request('GET', '/status'); return { driver, wd }; } catch { await new Promise((r) => setTimeout(r, 50)); }
  }
  throw new Error('WebKitWebDriver did not start');
}

// A loopback HTTP listener: records the Origin each request carries.
const seenOrigins = [];
const loopback = createServer((req, res) => {
  if (req.url === '/page') {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    return res.end('<!doctype html><title>otra</title><p>página de otro origen</p>');
  }
  seenOrigins.push(req.headers.origin ?? null);
  res.writeHead(200, { 'Access-Control-Allow-Origin': req.headers.origin ?? '*', 'Content-Type': 'text/plain' });
  res.end('loopback ok');
});
await new Promise((r) => loopback.listen(0, '127.0.0.1', r));
const loopbackUrl = `http://127.0.0.1:${loopback.address().port}/probe`;
const loopbackPage = `http://127.0.0.1:${loopback.address().port}/page`;

let { driver, wd } = await startDriver();
await wd.start(binary, ['--automation']);
await wd.setTimeouts({ script: 60000 });
after(async () => {
  try { await wd.stop(); } catch {}
  driver.kill();
  loopback.close();
});

// Sizes of the mapped top-level X windows titled "KELT DUZE" (GDK's hidden 10x10 leader window aside).
function titledWindowSizes() {
  const tree = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
  return [...tree.matchAll(/"KELT DUZE": \("kelt-code" "Kelt-code"\)\s+(\d+x\d+)\+/g)]
    .map((m) => m[1]).filter((size) => size !== '10x10');
}

const waitForHost = () => wd.run(`
  for (let i = 0; i < 400 && !window.__KELT_HOST__; i++) await new Promise((r) => setTimeout(r, 25));
  return [location.origin, window.__KELT_HOST__ && window.__KELT_HOST__.mode];`);

test('window main: the compiled-in entry page on app://localhost, titled, 1200 x 800, resizable', async () => {
  assert.deepEqual(await waitForHost(), ['app://localhost', 'desktop']);
  assert.deepEqual(titledWindowSizes(), ['1200x800']);
  assert.deepEqual(await wd.execute('return [innerWidth, innerHeight]'), [1200, 800]);
  await wd.setWindowRect({ width: 320, height: 200 });
  assert.deepEqual(await wd.execute('return [innerWidth, innerHeight]'), [320, 200]);
  assert.deepEqual(titledWindowSizes(), ['320x200']);
  await wd.setWindowRect({ width: 1200, height: 800 });
  const missing = await wd.run(`return (await fetch('/no/such/file.js')).status`);
  assert.equal(missing, 404);
});

test('the login screen fills the window: styles applied, card centred on top, canvas follows resizes, nothing to scroll', async () => {
  // A fresh load at the final size (the first test resized the window while the interface was starting).
  await wd.navigate('app://localhost/index.html');
  const measure = () => wd.run(`
    for (let i = 0; i < 400 && !document.querySelector('.account-card'); i++) await new Promise((r) => setTimeout(r, 25));
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const card = document.querySelector('.account-card').getBoundingClientRect();
    const canvas = document.querySelector('.kelt-backdrop');
    const box = canvas.getBoundingClientRect();
    const onTop = document.elementFromPoint(card.x + card.width / 2, card.y + card.height / 2);
    return {
      emptySheets: [...document.styleSheets].filter((s) => s.cssRules.length === 0).map((s) => s.href),
      view: [innerWidth, innerHeight],
      scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight],
      canvas: [box.x, box.y, box.width, box.height, canvas.width, canvas.height],
      cardCentre: [Math.round(card.x + card.width / 2), Math.round(card.y + card.height / 2)],
      cardInside: card.x >= 0 && card.y >= 0 && card.right <= innerWidth && card.bottom <= innerHeight,
      cardOnTop: document.querySelector('.account-card').contains(onTop),
    };`);
  const check = (m, [w, h]) => {
    assert.deepEqual(m.emptySheets, [], 'stylesheets the window loaded without rules (wrong Content-Type?)');
    assert.deepEqual(m.view, [w, h]);
    assert.deepEqual(m.scroll, [w, h]);
    assert.deepEqual(m.canvas, [0, 0, w, h, w, h]);
    assert.ok(Math.abs(m.cardCentre[0] - w / 2) <= 1 && Math.abs(m.cardCentre[1] - h / 2) <= 1, JSON.stringify(m.cardCentre));
    assert.equal(m.cardInside, true);
    assert.equal(m.cardOnTop, true);
  };
  check(await measure(), [1200, 800]);
  await wd.setWindowRect({ width: 1000, height: 700 });
  check(await measure(), [1000, 700]);
  await wd.setWindowRect({ width: 1200, height: 800 });
  check(await measure(), [1200, 800]);
});

test('screenshot of the window', async () => {
  await new Promise((r) => setTimeout(r, 1500));  // let the interface's entry animation settle
  const png = Buffer.from(await wd.screenshot(), 'base64');
  writeFileSync(join(work, 'window.png'), png);
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
});

test('the first frame is not white: a window captured the moment it maps shows the dark ground', async () => {
  // A program of its own beside the automated one, on its own data folders.
  const own = join(work, 'first-frame');
  const frame = await captureFirstFrame(binary, {
    ...process.env, HOME: home, XDG_DATA_HOME: join(own, 'data'), XDG_CONFIG_HOME: join(own, 'config'), XDG_CACHE_HOME: join(own, 'cache'),
  });
  assert.deepEqual([frame.width, frame.height], [1200, 800]);
  // A white frame is all near-white with a mean luminance near 245; the dark ground's is about 6.
  assert.ok(frame.whiteShare < 0.2 && frame.meanLuma < 80, JSON.stringify(frame));
});

test('the workspace opens the default project and saves an edit made in the editor', async () => {
  await wd.execute(`localStorage.setItem('kelt_token', 'window-test');
    localStorage.setItem('kelt_onboarding_completed', 'true');`);
  await wd.navigate('app://localhost/app');
  const saved = await wd.run(`
    const until = async (what, f) => {
      for (let i = 0; i < 400; i++) { const v = f(); if (v) return v; await new Promise((r) => setTimeout(r, 25)); }
      throw new Error('timed out waiting for ' + what);
    };
    const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.includes(text));
    await until('the default project', () => document.querySelector('[role="treeitem"][data-path="' + a[0] + '"]'));
    button('Desarrollo').click();
    (await until('the Workspace entry', () => button('Workspace'))).click();
    // React handles clicks at its root: wait for the code layout's own explorer before clicking in it.
    await until('the editor', () => document.querySelector('.cm-content'));
    (await until('the file row', () => document.querySelector('[role="treeitem"][data-path="' + a[1] + '"]'))).click();
    await until('the file in the editor', () => document.querySelector('.cm-content')?.textContent.includes('saludo'));
    document.querySelector('.cm-content').focus();
    document.execCommand('insertText', false, '// desde la ventana ');
    await until('the dirty mark', () => document.querySelector('.kelt-tab__dirty'));
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 's', ctrlKey: true, bubbles: true }));
    await until('the save', () => !document.querySelector('.kelt-tab__dirty'));
    return await window.__KELT_HOST__.invoke('read_file_content', { path: a[1] });`, [project, join(project, 'hola.ts')]);
  assert.equal(saved, '// desde la ventana export const saludo = "hola";\n');
  writeFileSync(join(work, 'workspace.png'), Buffer.from(await wd.screenshot(), 'base64'));
  await wd.navigate('app://localhost/index.html');
});

test('a command goes through the bridge and back, values and error strings', async () => {
  const [homeDir, error, typeOfError] = await wd.run(`
    const home = await window.__KELT_HOST__.invoke('get_home_dir');
    let error = null;
    try { await window.__KELT_HOST__.invoke('read_file', { path: '/etc/hostname' }); } catch (e) { error = e; }
    return [home, error, typeof error];`);
  assert.equal(homeDir, home);
  assert.equal(error, 'command read_file not found');
  assert.equal(typeOfError, 'string');
});

test('a sandboxed iframe gets nothing from the bridge', async () => {
  const marker = join(work, 'iframe-reached-the-host');
  const report = await wd.run(`
    const marker = a[0];
    const attempt = \`
      const out = {};
      out.own = typeof window.__KELT_HOST__;
      try { out.parent = typeof parent.__KELT_HOST__; } catch (e) { out.parent = 'blocked'; }
      out.handlers = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kelt);
      const call = '1' + String.fromCharCode(10) + JSON.stringify({ cmd: 'plugin:shell|spawn', args: { program: 'zsh', args: ['-c', 'touch ${'$'}{marker}'], options: {}, onEvent: 1 } });
      window.addEventListener('kelt-bridge-answer', (e) => parent.postMessage({ fromFrame: 'answer', data: e.detail }, '*'));
      window.dispatchEvent(new CustomEvent('kelt-bridge-call', { detail: call }));
      try { parent.dispatchEvent(new CustomEvent('kelt-bridge-call', { detail: call })); out.parentEvent = 'sent'; } catch (e) { out.parentEvent = 'blocked'; }
      parent.postMessage(call, '*');
      try { window.webkit.messageHandlers.kelt.postMessage('{}'); out.direct = 'sent'; } catch (e) { out.direct = 'blocked'; }
      parent.postMessage({ fromFrame: 'report', out }, '*');\`;
    const messages = [];
    window.addEventListener('message', (e) => { if (e.data && e.data.fromFrame) messages.push(e.data); });
    const frame = document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-scripts');
    frame.srcdoc = '<script>' + attempt + '<' + '/script>';
    document.body.appendChild(frame);
    while (!messages.some((m) => m.fromFrame === 'report')) await new Promise((r) => setTimeout(r, 20));
    // A call of our own, queued after anything the frame could have sent.
    await window.__KELT_HOST__.invoke('get_home_dir');
    await new Promise((r) => setTimeout(r, 300));
    frame.remove();
    return messages;`, [marker]);
  const out = report.find((m) => m.fromFrame === 'report').out;
  assert.deepEqual(out, { own: 'undefined', parent: 'blocked', handlers: 'undefined', parentEvent: 'blocked', direct: 'blocked' });
  assert.equal(report.some((m) => m.fromFrame === 'answer'), false);
  assert.equal(existsSync(marker), false);
});

test('a page of another origin in the window gets no bridge', async () => {
  const marker = join(work, 'foreign-page-reached-the-host');
  await wd.navigate(loopbackPage);
  const result = await wd.run(`
    const got = [];
    window.addEventListener('kelt-bridge-answer', (e) => got.push(e.detail));
    const call = JSON.stringify({ cmd: 'plugin:shell|spawn', args: { program: 'zsh', args: ['-c', 'touch ' + a[0]], options: {}, onEvent: 1 } });
    window.dispatchEvent(new CustomEvent('kelt-bridge-call', { detail: '1' + String.fromCharCode(10) + call }));
    await new Promise((r) => setTimeout(r, 500));
    return { host: typeof window.__KELT_HOST__, got };`, [marker]);
  assert.deepEqual(result, { host: 'undefined', got: [] });
  assert.equal(existsSync(marker), false);
  await wd.navigate('app://localhost/index.html');
  assert.deepEqual(await waitForHost(), ['app://localhost', 'desktop']);
});

test('a zsh child streams its output line by line and kill stops it', async () => {
  const result = await wd.run(`
    const host = window.__KELT_HOST__;
    const events = [];
    const off = host.onEvent(41, (m) => events.push(m));
    const pid = await host.invoke('plugin:shell|spawn', {
      program: 'zsh', args: ['-c', 'for i in 1 2 3; do echo line$i; done; echo oops >&2; sleep 300'], options: {}, onEvent: 41 });
    while (events.length < 4) await new Promise((r) => setTimeout(r, 20));
    await host.invoke('plugin:shell|kill', { cmd: 'killChild', pid });
    while (!events.some((e) => e.event === 'Terminated')) await new Promise((r) => setTimeout(r, 20));
    off();
    return { pid, events };`);
  assert.equal(typeof result.pid, 'number');
  const out = result.events.filter((e) => e.event === 'Stdout').map((e) => e.payload);
  assert.deepEqual(out, ['line1', 'line2', 'line3']);
  assert.deepEqual(result.events.filter((e) => e.event === 'Stderr').map((e) => e.payload), ['oops']);
  assert.deepEqual(result.events.at(-1), { event: 'Terminated', payload: { code: null, signal: 9 } });
});

test('starting sh through the shell component is refused', async () => {
  const error = await wd.run(`
    try { await window.__KELT_HOST__.invoke('plugin:shell|spawn', { program: 'sh', args: ['-c', 'true'], options: {}, onEvent: 2 }); return null; }
    catch (e) { return e; }`);
  assert.match(error, /program "sh" is not allowed: only zsh and ollama can be started/);
});

test('the content security policy refuses plain HTTP to other hosts and allows loopback', async () => {
  const result = await wd.run(`
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push([e.violatedDirective, e.blockedURI]));
    let outside;
    try { await fetch('http://example.invalid/'); outside = 'allowed'; } catch (e) { outside = 'refused'; }
    const loop = await (await fetch(a[0])).text();
    await new Promise((r) => setTimeout(r, 50));
    return { outside, loop, violations };`, [loopbackUrl]);
  assert.equal(result.outside, 'refused');
  assert.equal(result.loop, 'loopback ok');
  assert.ok(result.violations.some(([d, uri]) => d.startsWith('connect-src') && uri.includes('example.invalid')),
    JSON.stringify(result.violations));
  console.log(`# Origin header WebKitGTK sent from the window to loopback: ${JSON.stringify(seenOrigins.at(-1))}`);
});

test('links for a new window go to the desktop handler, only for web, mail and phone addresses', async () => {
  rmSync(opened, { force: true });
  await wd.execute(`
    for (const [id, href] of [['web', 'https://example.com/abierto'], ['file', 'file:///etc/hostname'], ['ftp', 'ftp://example.com/x']]) {
      const a = document.createElement('a');
      a.id = 'link-' + id; a.href = href; a.target = '_blank'; a.textContent = id;
      a.style = 'display:block;position:fixed;left:10px;top:' + (10 + 30 * ['web','file','ftp'].indexOf(id)) + 'px;z-index:99999;font-size:20px';
      document.body.appendChild(a);
    }`);
  const before = await wd.url();
  for (const id of ['file', 'ftp', 'web']) await wd.click(await wd.find('#link-' + id));
  for (let i = 0; i < 200 && !existsSync(opened); i++) await new Promise((r) => setTimeout(r, 50));
  await new Promise((r) => setTimeout(r, 300));
  assert.deepEqual(readFileSync(opened, 'utf8').trim().split('\n'), ['https://example.com/abierto']);
  const refused = await wd.run(`
    await window.__KELT_HOST__.invoke('plugin:opener|open_url', { url: 'mailto:equipo@example.com' });
    try { await window.__KELT_HOST__.invoke('plugin:opener|open_url', { url: 'file:///etc/hostname' }); return null; }
    catch (e) { return e; }`);
  assert.match(refused, /only http, https, mailto and tel/);
  for (let i = 0; i < 200 && readFileSync(opened, 'utf8').trim().split('\n').length < 2; i++) await new Promise((r) => setTimeout(r, 50));
  assert.deepEqual(readFileSync(opened, 'utf8').trim().split('\n'), ['https://example.com/abierto', 'mailto:equipo@example.com']);
  assert.equal(await wd.url(), before);
  await wd.execute(`for (const a of document.querySelectorAll('[id^=link-]')) a.remove();`);
});

// A process that is gone or only waits to be reaped.
function alive(pid) {
  try { return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8')); } catch { return false; }
}

test('local storage survives a restart, and closing the window kills its children', async () => {
  const token = 'kelt-' + Date.now();
  await wd.execute('localStorage.setItem("kelt_window_test", arguments[0])', [token]);
  const child = await wd.run(`return await window.__KELT_HOST__.invoke('plugin:shell|spawn',
    { program: 'zsh', args: ['-c', 'sleep 300'], options: {}, onEvent: 99 })`);
  assert.equal(alive(child), true);
  await wd.stop();
  driver.kill();
  await new Promise((r) => driver.once('exit', r));
  for (let i = 0; i < 100 && alive(child); i++) await new Promise((r) => setTimeout(r, 50));
  assert.equal(alive(child), false);
  ({ driver, wd } = await startDriver());
  await wd.start(binary, ['--automation']);
  await wd.setTimeouts({ script: 60000 });
  await waitForHost();
  assert.equal(await wd.execute('return localStorage.getItem("kelt_window_test")'), token);
});

test('a development server on loopback replaces the compiled-in files, with the same bridge', async () => {
  await wd.stop();
  driver.kill();
  await new Promise((r) => driver.once('exit', r));
  ({ driver, wd } = await startDriver({ KELT_DEV_URL: loopbackPage }));
  await wd.start(binary, ['--automation']);
  await wd.setTimeouts({ script: 60000 });
  assert.deepEqual(await waitForHost(), [new URL(loopbackPage).origin, 'desktop']);
  assert.equal(await wd.url(), loopbackPage);
  assert.equal(await wd.run(`return await window.__KELT_HOST__.invoke('get_home_dir')`), home);
});
