// Driven by scripts/bench-semantic.sh: prints each figure beside its budget.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { start } from '../tests/fixtures/model-server/server.mjs';
import { startEmbedFront } from './lib/embed_front.mjs';
import { longestBetween, traceMainThread } from './lib/main_thread_trace.mjs';
import { searchFigures } from './lib/semantic_search_page.mjs';
import { budgetLine, launchChromium, openWorkspace, percentileOf, startServedHost } from './lib/served_page.mjs';

const [binary] = process.argv.slice(2);
const SEARCH = { chunks: 10_000, dims: 768, queries: 60 };
const FILES = 2000;

const home = mkdtempSync(path.join(os.tmpdir(), 'kelt-bench-semantic-'));
mkdirSync(path.join(home, 'QuillfenCode'));

/** 2,000 small TypeScript files, 4 × 5 × 5 folders of 20, one chunk each. */
function writeProject(root) {
  let n = 0;
  for (let a = 0; a < 4; a++)
    for (let b = 0; b < 5; b++)
      for (let c = 0; c < 5; c++) {
        const dir = path.join(root, `area${a}`, `part${b}`, `unit${c}`);
        mkdirSync(dir, { recursive: true });
        for (let f = 0; f < 20; f++, n++) {
          const lines = Array.from({ length: 12 }, (_, i) => `export const value${n}_${i} = compute${i % 4}(${n}, ${i}); // step ${i} of module ${n}`);
          writeFileSync(path.join(dir, `file${f}.ts`), lines.join('\n') + '\n');
        }
      }
  if (n !== FILES) throw new Error(`wrote ${n} files`);
  return root;
}

/**
 * Opens the project the way the folder chooser does (or, with `folder` null, gives the window the
 * focus again) and waits for the status bar's "⚡ RAG:" text to come and go. Long tasks and frame
 * gaps count from the moment the text appears, so drawing the explorer of the newly opened project
 * is not charged to the index.
 */
async function indexRun(page, folder) {
  const traced = await traceMainThread(page, () => page.evaluate(async (folder) => {
    const bar = document.querySelector('[data-testid="status-bar"]');
    const ragShown = () => bar.textContent.includes('⚡ RAG:');
    const tasks = [];
    const observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) tasks.push({ start: entry.startTime, duration: entry.duration });
    });
    observer.observe({ type: 'longtask' });
    const gaps = [];
    let watching = true;
    let previous = performance.now();
    const frame = (now) => {
      gaps.push({ start: previous, duration: now - previous });
      previous = now;
      if (watching) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);

    const opened = performance.now();
    let shownAt;
    const goneAt = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('the index did not finish within 40 minutes')), 2_400_000);
      const watch = new MutationObserver(() => {
        if (shownAt === undefined && ragShown()) shownAt = performance.mark('rag-shown').startTime;
        if (shownAt !== undefined && !ragShown()) {
          performance.mark('rag-gone');
          watch.disconnect();
          clearTimeout(timer);
          resolve(performance.now());
        }
      });
      watch.observe(bar, { subtree: true, childList: true, characterData: true });
      if (folder) void window.__KELT_WORKSPACE__.openProject(folder, true);
      else window.dispatchEvent(new Event('focus'));
    });
    // Tasks still running when the text went are reported a moment later.
    await new Promise((resolve) => setTimeout(resolve, 200));
    watching = false;
    observer.disconnect();
    const longest = (entries) => Math.max(0, ...entries.filter((e) => e.start >= shownAt && e.start < goneAt).map((e) => e.duration));
    return {
      total: goneAt - opened,
      indexing: goneAt - shownAt,
      longestTask: longest(tasks),
      longestTaskOpening: Math.max(0, ...tasks.map((e) => e.duration)),
      longestFrameGap: longest(gaps),
    };
  }, folder));
  return { ...traced.result, longestTaskCpu: longestBetween(traced, 'rag-shown', 'rag-gone').cpu };
}

/**
 * The host's bridge alone, writing a file of the index's size: the task of one save_file_content
 * call (the payload's JSON and the request's body), on the clock and in processor time, median of
 * three. A run's longest task cannot be shorter than its last write of the whole index.
 */
async function bridgeWriteTime(page, indexFile, scratch) {
  const traced = await traceMainThread(page, () => page.evaluate(async ({ indexFile, scratch }) => {
    const host = window.__KELT_HOST__;
    const content = await host.invoke('read_file_content', { path: indexFile });
    for (let i = 0; i < 3; i++) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      // The call runs in a task of its own, between the two marks.
      performance.mark(`write${i}`);
      const written = await new Promise((resolve) => setTimeout(() => resolve([host.invoke('save_file_content', { path: scratch, content })]), 0));
      await new Promise((resolve) => setTimeout(resolve, 0));
      performance.mark(`sent${i}`);
      await written[0];
    }
  }, { indexFile, scratch }));
  const writes = [0, 1, 2].map((i) => longestBetween(traced, `write${i}`, `sent${i}`));
  return { wall: percentileOf(writes.map((w) => w.wall), 50), cpu: percentileOf(writes.map((w) => w.cpu), 50) };
}

const embedRequests = (server) => server.requests('ollama.embed').length + server.requests('ollama.embeddings').length;

async function indexFigures(page, server, front, folder, refuseLists) {
  writeProject(folder);
  front.refuseLists = refuseLists;
  const before = embedRequests(server) + front.refused;
  const figures = await indexRun(page, folder);
  const requests = embedRequests(server) + front.refused - before;
  const text = readFileSync(path.join(folder, '.kelt', 'embeddings.json'), 'utf8');
  const stored = JSON.parse(text);
  const embedded = Object.values(stored.files).filter((entry) => entry.chunks.length === 1).length;
  if (embedded !== FILES) throw new Error(`the index holds ${embedded} embedded files, not ${FILES}`);
  const bridgeWrite = await bridgeWriteTime(page, path.join(folder, '.kelt', 'embeddings.json'), path.join(home, 'scratch.json'));
  return { ...figures, requests, megabytes: text.length / 1e6, bridgeWrite };
}

const ms = (x) => `${x.toFixed(1)} ms`;
const browser = await launchChromium();

const search = await searchFigures(browser, home, SEARCH);
console.log(`search, ${SEARCH.chunks.toLocaleString('en')} chunks of ${SEARCH.dims} dimensions (the request's embedding not counted):`);
const p50 = percentileOf(search.searches, 50);
budgetLine(`  ranking + section p50 (${search.searches.length} requests)`, p50, '< 50 ms', p50 < 50);
console.log(`  p95 ${ms(percentileOf(search.searches, 95))}; section of ${search.sectionChars} characters`);
console.log(`  once per index file change: parse ${search.megabytes.toFixed(0)} MB ${ms(search.parse)}, vector table ${ms(search.table)}`);

const server = await start({ port: 0, cors: 'on' });
const front = await startEmbedFront(server.url);
const app = await startServedHost(binary, home);
const page = await openWorkspace(browser, app.startUrl, {
  script: (endpoints) => {
    window.__KELT_PROVIDER_ENDPOINTS__ = endpoints;
  },
  arg: { ollama: front.url },
});
// The model list from the Ollama probe chooses the embedding model; the default project's own
// (empty) index run ends before ours starts.
while (server.requests('ollama.tags').length === 0) await new Promise((r) => setTimeout(r, 50));
await page.waitForTimeout(500);
await page.waitForFunction(() => !document.querySelector('[data-testid="status-bar"]').textContent.includes('⚡ RAG:'));

console.log(`indexing ${FILES.toLocaleString('en')} small files in nested folders, project opened → "⚡ RAG:" gone (instant model server):`);
for (const [label, refuseLists] of [['batched', false], ['one text per request', true]]) {
  const run = await indexFigures(page, server, front, path.join(home, refuseLists ? 'single' : 'batched'), refuseLists);
  console.log(`  ${label}: ${ms(run.total)} in all (index running ${ms(run.indexing)}), ` +
    `${(run.requests / FILES).toFixed(2)} embedding requests per file, index file ${run.megabytes.toFixed(1)} MB`);
  budgetLine('    longest task while indexing', run.longestTask, '< 50 ms', run.longestTask < 50);
  budgetLine('    longest task in processor time', run.longestTaskCpu, '< 50 ms', run.longestTaskCpu < 50);
  console.log(`    longest gap between two frames ${ms(run.longestFrameGap)}; longest task from the open on ${ms(run.longestTaskOpening)}`);
  console.log(`    the bridge alone, one write of the index file: a task of ${ms(run.bridgeWrite.wall)}, ${ms(run.bridgeWrite.cpu)} of processor time`);
}
const again = await indexRun(page, null);
console.log(`  the window focused again, nothing changed: ${ms(again.total)} in all`);
budgetLine('    longest task while indexing', again.longestTask, '< 50 ms', again.longestTask < 50);
budgetLine('    longest task in processor time', again.longestTaskCpu, '< 50 ms', again.longestTaskCpu < 50);

await browser.close();
app.stop();
await front.close();
await server.close();
rmSync(home, { recursive: true, force: true });
