#!/usr/bin/env bash
# Interface bundle size (raw and Brotli, the first screen's script and style) and the time to
# first paint of "/login" in headless Chromium, beside a blank page served the same way.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
UI=ui
DIST=$UI/dist

if [ ! -f "$UI/node_modules/.package-lock.json" ]; then
  echo "bench-ui: interface packages are missing (run scripts/deps.sh)" >&2
  exit 1
fi
if [ ! -f "$DIST/index.html" ]; then
  (cd "$UI" && npm run --silent build >/dev/null)
fi

# The first screen's files: what the entry page loads before anything is lazily imported.
mapfile -t FIRST < <(grep -oE '(src|href)="/assets/[^"]+\.(js|css)"' "$DIST/index.html" | sed -E 's/^(src|href)="\/(.*)"$/\2/' | sort -u)
raw=0; br=0
printf '%-48s %10s %10s\n' "first screen file" "raw" "brotli"
for f in "${FIRST[@]}"; do
  r=$(stat -c %s "$DIST/$f")
  b=$(brotli -q 11 -c "$DIST/$f" | wc -c)
  raw=$((raw + r)); br=$((br + b))
  printf '%-48s %10d %10d\n' "$f" "$r" "$b"
done
all_raw=$(find "$DIST/assets" -type f \( -name '*.js' -o -name '*.css' \) -printf '%s\n' | awk '{s+=$1} END {print s+0}')
printf '%-48s %10d %10d  (%.1f KB Brotli; target < 300 KB)\n' "first screen total" "$raw" "$br" "$(awk -v b="$br" 'BEGIN {print b/1024}')"
printf '%-48s %10d\n' "all interface scripts and styles (raw)" "$all_raw"

node --input-type=module - "$DIST" <<'NODE'
import { createRequire } from 'node:module';
import http from 'node:http';
import { promises as fs } from 'node:fs';
import path from 'node:path';

const dist = path.resolve(process.argv[2]);
const require = createRequire(path.resolve('ui/package.json'));
const { chromium } = require('playwright-core');
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };
const BLANK = '<!doctype html><html><body style="background:#020617"><p>.</p></body></html>';

const entry = await fs.readFile(path.join(dist, 'index.html'));
const server = http.createServer(async (req, res) => {
  const p = new URL(req.url, 'http://x').pathname;
  if (p === '/blank') return res.writeHead(200, { 'Content-Type': TYPES['.html'] }).end(BLANK);
  const file = path.join(dist, p);
  if (file.startsWith(dist + path.sep) && p.includes('.')) {
    try {
      const body = await fs.readFile(file);
      return res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' }).end(body);
    } catch {}
  }
  res.writeHead(200, { 'Content-Type': TYPES['.html'] }).end(entry);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}`;

const browser = await chromium.launch({
  executablePath: process.env.KELT_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'],
});

async function firstPaint(url, ready) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForSelector(ready);
  const ms = await page.evaluate(async () => {
    for (let i = 0; i < 100; i++) {
      const e = performance.getEntriesByName('first-contentful-paint')[0];
      if (e) return e.startTime;
      await new Promise((r) => setTimeout(r, 20));
    }
    return NaN;
  });
  await context.close();
  return ms;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const RUNS = 7;
await firstPaint(base + '/login', 'form'); // warm the browser once
const login = [], blank = [];
for (let i = 0; i < RUNS; i++) {
  login.push(await firstPaint(base + '/login', 'form'));
  blank.push(await firstPaint(base + '/blank', 'p'));
}
const l = median(login), b = median(blank);
console.log(`first contentful paint of /login: ${l.toFixed(1)} ms (median of ${RUNS}); blank page: ${b.toFixed(1)} ms; ratio ${(l / b).toFixed(2)}x`);
await browser.close();
server.close();
NODE
