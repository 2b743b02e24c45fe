// Writes the package's copyright file in Debian's machine-readable format: our own code, the
// header-only C++ libraries compiled into the programs, and the web libraries compiled into
// kelt-code (the About tab's list and what those pull in at run time, from the lock file).
//   node packaging/copyright.mjs <ui folder> <output file> <upstream contact>
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [uiRoot, output, contact] = process.argv.slice(2);
if (!uiRoot || !output || !contact) {
  console.error('usage: node copyright.mjs <ui folder> <output file> <upstream contact>');
  process.exit(2);
}
const textsFolder = join(dirname(fileURLToPath(import.meta.url)), 'licences');

// npm's SPDX names → the names Debian's format uses for the same texts.
const DEBIAN_NAMES = { MIT: 'Expat', ISC: 'ISC', '0BSD': '0BSD', 'BSD-2-Clause': 'BSD-2-clause', 'BSD-3-Clause': 'BSD-3-clause', 'Apache-2.0': 'Apache-2.0' };

const about = [...readFileSync(join(uiRoot, 'shell/settings/licences.ts'), 'utf8').matchAll(/name: '([^']+)', licence: '([^']+)'/g)]
  .map(([, name]) => name);
if (about.length === 0) fail('the About tab lists no libraries (shell/settings/licences.ts)');
const lock = JSON.parse(readFileSync(join(uiRoot, 'package-lock.json'), 'utf8')).packages;

// The run-time closure of the listed libraries, resolved as npm does (nearest node_modules up).
const bundled = new Map();
const pending = about.map((name) => ['', name]);
while (pending.length) {
  const [from, name] = pending.pop();
  let key = null;
  for (let base = from; ; base = base.includes('/node_modules/') ? base.slice(0, base.lastIndexOf('/node_modules/')) : '') {
    const candidate = `${base ? `${base}/` : ''}node_modules/${name}`;
    if (lock[candidate]) { key = candidate; break; }
    if (!base) break;
  }
  if (!key) fail(`${name} (needed by ${from || 'the interface'}) is not in package-lock.json`);
  if (bundled.has(key) || lock[key].dev) continue;
  bundled.set(key, name);
  for (const dep of Object.keys(lock[key].dependencies ?? {})) pending.push([key, dep]);
}

const used = new Set(['proprietary', 'Expat']);
const paragraphs = [...bundled].sort(([a], [b]) => a.localeCompare(b)).map(([key, name]) => {
  const entry = lock[key];
  const licence = DEBIAN_NAMES[entry.license];
  if (!licence) fail(`${name} ${entry.version} has the licence "${entry.license}": add its text to packaging/licences/`);
  used.add(licence);
  return field('Files', `ui/${key}/*`) + field('Copyright', holders(join(uiRoot, key), name)) + field('License', licence) +
    field('Comment', `${name} ${entry.version}, a library of the interface or of one it uses; what the interface takes from it is compiled into kelt-code.`);
});

const head = field('Format', 'https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/') +
  field('Upstream-Name', 'KELT DUZE') + field('Upstream-Contact', contact);
const ours = field('Files', '*') + field('Copyright', `${new Date().getUTCFullYear()} KELT DUZE developers`) + field('License', 'proprietary');
const headers = [
  field('Files', 'debian-build-dependency/nlohmann-json3-dev/*') + field('Copyright', '2013-2022 Niels Lohmann') +
    field('License', 'Expat') + field('Comment', 'nlohmann/json, a header-only library compiled into the three programs.'),
  field('Files', 'debian-build-dependency/libcpp-httplib-dev/*') + field('Copyright', '2012 Yuji Hirose') +
    field('License', 'Expat') + field('Comment', 'cpp-httplib, a header-only library compiled into kelt-code and kelt-companion.'),
];
const texts = [...used].sort().map((name) => field('License', `${name}\n${licenceText(name)}`));
writeFileSync(output, [head, ours, ...headers, ...paragraphs, ...texts].join('\n'));

function holders(folder, name) {
  const file = existsSync(folder) ? readdirSync(folder).find((f) => /^(licen[cs]e|copying)/i.test(f)) : undefined;
  const lines = file
    ? readFileSync(join(folder, file), 'utf8').split('\n')
        .map((line) => line.trim())
        .filter((line) => /^(copyright\b(?!\s+(notice|holder))|\(c\)|©)/i.test(line))
        .map((line) => line.replace(/^copyright\s*/i, '').replace(/^(\(c\)|©)\s*/i, '').trim())
        .filter(Boolean)
    : [];
  return lines.length ? [...new Set(lines)].join('\n') : `the authors of ${name}`;
}

function licenceText(name) {
  if (name === 'proprietary') return 'All rights reserved by the KELT DUZE developers.';
  if (name === 'Apache-2.0') return 'On Debian systems the full text is in /usr/share/common-licenses/Apache-2.0.';
  return readFileSync(join(textsFolder, name), 'utf8').trimEnd();
}

// A field of a paragraph; continuation lines indented, empty ones written as " .".
function field(nameOfField, value) {
  const [first, ...rest] = value.split('\n');
  return `${nameOfField}: ${first}\n` + rest.map((line) => (line.trim() ? ` ${line}` : ' .') + '\n').join('');
}

function fail(message) {
  console.error(`copyright: ${message}`);
  process.exit(1);
}
