// Driven by scripts/bench-workspace.sh: prints each figure beside its budget.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { budgetLine, launchChromium, openWorkspace, percentileOf, startServedHost } from './lib/served_page.mjs';

const [binary] = process.argv.slice(2);

const home = mkdtempSync(path.join(os.tmpdir(), 'kelt-bench-ws-'));
const big = path.join(home, 'big');
// 5,000 files: 10 top folders × 10 subfolders × 50 files.
for (let a = 0; a < 10; a++)
  for (let b = 0; b < 10; b++) {
    const dir = path.join(big, `pkg${a}`, `mod${b}`);
    mkdirSync(dir, { recursive: true });
    for (let c = 0; c < 50; c++) writeFileSync(path.join(dir, `file${c}.ts`), `export const v${c} = ${c};\n`);
  }
const longFile = path.join(big, 'long.ts');
writeFileSync(
  longFile,
  Array.from({ length: 10000 }, (_, i) => `export function f${i}(x: number): number { return x * ${i} + ${i % 7}; }`).join('\n') + '\n',
);
mkdirSync(path.join(home, 'QuillfenCode'));

const app = await startServedHost(binary, home);
const browser = await launchChromium();
const page = await openWorkspace(browser, app.startUrl);
await page.getByRole('button', { name: /Desarrollo/ }).click();
await page.getByRole('button', { name: /^\s*Workspace/ }).click();
await page.waitForSelector('.cm-content');

// Resolves after the frame that shows the change has been painted.
const afterPaint = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));

const median = (xs) => percentileOf(xs, 50);
const pct = percentileOf;

const explorer = [];
for (let i = 0; i < 5; i++) {
  explorer.push(
    await page.evaluate(async ({ folder, afterPaint }) => {
      const settle = eval(afterPaint);
      const t0 = performance.now();
      await window.__KELT_WORKSPACE__.openProject(folder, true);
      while (!document.querySelector(`[role="treeitem"][data-path="${folder}/pkg9"]`)) await settle();
      await settle();
      return performance.now() - t0;
    }, { folder: big, afterPaint: afterPaint.toString() }),
  );
}

const opening = [];
for (let i = 0; i < 5; i++) {
  await page.evaluate((f) => window.__KELT_WORKSPACE__.openFile(f), path.join(big, 'pkg0/mod0/file0.ts'));
  opening.push(
    await page.evaluate(async ({ file, afterPaint }) => {
      const settle = eval(afterPaint);
      const t0 = performance.now();
      await window.__KELT_WORKSPACE__.openFile(file);
      while (!document.querySelector('.cm-content')?.textContent?.includes('export function f0(')) await settle();
      await settle();
      return performance.now() - t0;
    }, { file: longFile, afterPaint: afterPaint.toString() }),
  );
}

// Key press → paint: from the key event's time stamp to the end of the frame that shows it. The
// same keys typed into a plain text area on the same page are the reference: what the browser alone
// costs for a key.
await page.evaluate(() => {
  window.__keyLatency = [];
  document.addEventListener('keydown', (e) => {
    const t = e.timeStamp;
    requestAnimationFrame(() => setTimeout(() => window.__keyLatency.push(performance.now() - t), 0));
  }, true);
  const reference = document.createElement('textarea');
  reference.id = 'bench-reference';
  reference.style.cssText = 'position:fixed;left:0;bottom:0;width:240px;height:40px;z-index:9999';
  document.body.append(reference);
});
async function typeKeys() {
  await page.evaluate(() => (window.__keyLatency = []));
  for (let i = 0; i < 200; i++) await page.keyboard.type(i % 20 === 19 ? ' ' : 'x', { delay: 15 });
  await page.waitForTimeout(200);
  return page.evaluate(() => window.__keyLatency);
}
await page.locator('#bench-reference').click();
const reference = await typeKeys();
await page.locator('.cm-content').click();
await page.keyboard.press('Control+Home');
await page.keyboard.press('End');
const keys = await typeKeys();

const line = (what, value, budget) => budgetLine(what, value, `< ${budget} ms`, value < budget);
line('folder chosen → explorer drawn (median of 5)', median(explorer), 300);
line('10,000-line file → editor painted (median of 5)', median(opening), 150);
line(`typing: key → paint p50 (${keys.length} keys)`, pct(keys, 50), 16);
line(`typing: key → paint p99 (${keys.length} keys)`, pct(keys, 99), 16);
console.log(`  plain text area, same page: p50 ${pct(reference, 50).toFixed(1)} ms, p99 ${pct(reference, 99).toFixed(1)} ms; ` +
  `editor / text area: p50 ${(pct(keys, 50) / pct(reference, 50)).toFixed(2)}x, p99 ${(pct(keys, 99) / pct(reference, 99)).toFixed(2)}x`);

await browser.close();
app.stop();
rmSync(home, { recursive: true, force: true });
