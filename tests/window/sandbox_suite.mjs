// The web process's sandbox: kelt-code started directly under the suite's display.
//   node sandbox_suite.mjs <kelt-code binary> <work dir>
// The web process renders model output, so it runs in namespaces of its own; where the machine
// cannot create them the program starts without the sandbox and says so on standard error.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';

const [binary, work] = process.argv.slice(2);
const NAMESPACES = ['user', 'mnt', 'pid', 'net'];
const FALLBACK = 'kelt-code: the web process runs without its sandbox';
const AS_ROOT = 'kelt-code: running as root, the web process keeps root\'s capabilities inside its sandbox';

// Every process below `root`, by walking parent links in /proc.
function descendants(root) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      parents.set(Number(name), { comm: stat.slice(stat.indexOf('(') + 1, close), ppid: Number(stat.slice(close + 2).split(' ')[1]) });
    } catch { /* gone meanwhile */ }
  }
  const found = [];
  const wanted = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, p] of parents) {
      if (!wanted.has(pid) && wanted.has(p.ppid)) { wanted.add(pid); found.push({ pid, comm: p.comm }); grew = true; }
    }
  }
  return found;
}

function statusFields(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name) => new RegExp(`^${name}:\\s*(\\S+)`, 'm').exec(status)?.[1];
  return { capabilities: field('CapEff'), seccomp: field('Seccomp') };
}

const namespaces = (pid) => Object.fromEntries(NAMESPACES.map((ns) => [ns, readlinkSync(`/proc/${pid}/ns/${ns}`)]));

// Starts kelt-code, waits for its first painted page and its web process; stops it afterwards.
async function launch(name, extraEnv) {
  const dir = join(work, name);
  mkdirSync(dir, { recursive: true });
  const env = { ...process.env, ...extraEnv, KELT_STARTUP_TRACE: '1', HOME: dir, XDG_DATA_HOME: join(dir, 'data'),
    XDG_CONFIG_HOME: join(dir, 'config'), XDG_CACHE_HOME: join(dir, 'cache') };
  delete env.WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS;
  const child = spawn(binary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  try {
    let web = null;
    for (let i = 0; i < 1200 && !(web && /first-contentful-paint \d+/.test(stderr)); i++) {
      await new Promise((r) => setTimeout(r, 50));
      web = descendants(child.pid).find((p) => p.comm.startsWith('WebKitWebProces')) ?? null;
    }
    assert.ok(web, `no web process under kelt-code:\n${stderr}`);
    assert.match(stderr, /startup first-contentful-paint \d+/, `the page never painted:\n${stderr}`);
    return { ns: namespaces(web.pid), ...statusFields(web.pid), stderr,
      fcp: Number(/first-contentful-paint (\d+)/.exec(stderr)[1]) };
  } finally {
    child.kill('SIGTERM');
    await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
  }
}

// Whether this machine gives bubblewrap a user namespace at all (the program finds out the same way).
const canSandbox = spawnSync('bwrap', ['--unshare-user', '--unshare-pid', '--ro-bind', '/', '/', '/bin/true']).status === 0;

const root = process.getuid() === 0;

test('the web process runs in namespaces of its own under a system-call filter; only root is warned',
  { skip: !canSandbox && 'this machine cannot create user namespaces' }, async () => {
    const run = await launch('sandboxed', {});
    const host = namespaces(process.pid);
    // Started by root, bubblewrap needs no user namespace: the web process stays root with root's
    // capabilities in the host's user namespace, which the program says on standard error.
    for (const ns of NAMESPACES.filter((n) => !(root && n === 'user'))) {
      assert.notEqual(run.ns[ns], host[ns], `${ns} namespace shared with the host`);
    }
    assert.equal(run.seccomp, '2');
    const said = run.stderr.split('\n').filter((l) => l.startsWith(FALLBACK) || l.startsWith(AS_ROOT));
    if (root) {
      assert.equal(said.length, 1, run.stderr);
      assert.ok(said[0].startsWith(AS_ROOT), said[0]);
    } else {
      assert.equal(run.capabilities, '0000000000000000');
      assert.deepEqual(said, []);
    }
    console.log(`# sandboxed web process: first contentful paint at ${run.fcp} ms`);
  });

test('without user namespaces the window still starts, unsandboxed, and says so once on standard error', async () => {
  const run = await launch('unsandboxed', { KELT_ASSUME_NO_USER_NAMESPACES: '1' });
  assert.deepEqual(run.ns, namespaces(process.pid));
  const own = statusFields(process.pid);
  assert.deepEqual([run.capabilities, run.seccomp], [own.capabilities, own.seccomp]);
  const lines = run.stderr.split('\n').filter((l) => l.startsWith(FALLBACK));
  assert.deepEqual(lines, [`${FALLBACK}: user namespaces are turned off for this run (KELT_ASSUME_NO_USER_NAMESPACES=1)`]);
  console.log(`# unsandboxed web process: first contentful paint at ${run.fcp} ms`);
});
