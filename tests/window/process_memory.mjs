// Resident memory of the window's processes: the host and everything it started, read from /proc.
import { readFileSync, readdirSync } from 'node:fs';
import { basename } from 'node:path';

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return null;
  }
}

/** Every process below root (children, grandchildren...), root excluded. */
export function descendants(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const parent = parentOf(name);
    if (parent === null) continue;
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const found = [];
  const queue = [...(children.get(root) ?? [])];
  while (queue.length) {
    const pid = queue.shift();
    found.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return found;
}

/** The program a process runs (its first argument's file name). */
export function programOf(pid) {
  try {
    return basename(readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0]);
  } catch {
    return '';
  }
}

/** { rss, pss } in KiB from /proc/PID/smaps_rollup, or null once the process is gone. */
export function memoryOf(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? NaN);
    return { rss: field('Rss'), pss: field('Pss') };
  } catch {
    return null;
  }
}

const ROLES = [
  ['web process', /^WebKitWebProcess$/],
  ['network process', /^WebKitNetworkProcess$/],
  ['GPU process', /^WebKitGPUProcess$/],
];

/**
 * The host's memory and its WebKit helpers', by role: [{ role, pids, rss, pss }], the host first.
 * Helpers of other kinds (sandbox launchers, proxies, started programs) are summed as "other".
 */
export function windowMemory(hostPid) {
  const rows = new Map([['host', { role: 'host', pids: [hostPid], rss: 0, pss: 0 }]]);
  for (const pid of descendants(hostPid)) {
    const program = programOf(pid);
    const role = ROLES.find(([, pattern]) => pattern.test(program))?.[0] ?? 'other';
    if (!rows.has(role)) rows.set(role, { role, pids: [], rss: 0, pss: 0 });
    rows.get(role).pids.push(pid);
  }
  for (const row of rows.values()) {
    for (const pid of row.pids) {
      const m = memoryOf(pid);
      if (m) { row.rss += m.rss; row.pss += m.pss; }
    }
  }
  return [...rows.values()];
}
