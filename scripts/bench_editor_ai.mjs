// Driven by scripts/bench-editor-ai.sh: prints each figure beside its budget.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { start } from '../tests/fixtures/model-server/server.mjs';
import { completionOverheads, installCompletionProbes, installKeyPaint } from './lib/completion_timing.mjs';
import { startCpuTrace, stopCpuTrace } from './lib/main_thread_cpu.mjs';
import { budgetLine, launchChromium, openWorkspace, percentileOf, startServedHost } from './lib/served_page.mjs';

const [binary] = process.argv.slice(2);
const MODEL = 'qwen2.5-coder:7b';
const COMPLETIONS = 200;
const MID_LINE = 5000;

const home = mkdtempSync(path.join(os.tmpdir(), 'kelt-bench-editor-ai-'));
const project = path.join(home, 'QuillfenCode');
mkdirSync(project);
const longFile = path.join(project, 'long.ts');
writeFileSync(
  longFile,
  Array.from({ length: 10000 }, (_, i) => `export function f${i}(x: number): number { return x * ${i} + ${i % 7}; }`).join('\n') + '\n',
);

// The model answers at once: what is measured is the interface's own time around the call.
const server = await start({ port: 0, cors: 'on', models: { ollama: [MODEL] } });
server.script('ollama.generate', { content: 'values.length;', repeat: true });

/** The active AI record, as the settings screen saves it. */
function useModelAt(baseUrl) {
  mkdirSync(path.join(home, '.quillfencode'), { recursive: true });
  writeFileSync(
    path.join(home, '.quillfencode', 'ai_config.json'),
    JSON.stringify({ provider: 'ollama', name: 'Ollama (Local)', baseUrl, model: MODEL, apiKey: '' }),
  );
}

/** An address nobody listens on: the connection check fails there and Shadowpen stays off. */
async function deadAddress() {
  const probe = net.createServer().listen(0, '127.0.0.1');
  await new Promise((r) => probe.once('listening', r));
  const { port } = probe.address();
  await new Promise((r) => probe.close(r));
  return `http://127.0.0.1:${port}`;
}

useModelAt(server.url);
const app = await startServedHost(binary, home);
const browser = await launchChromium();
const page = await openWorkspace(browser, app.startUrl, {
  script: (endpoints) => {
    window.__KELT_PROVIDER_ENDPOINTS__ = endpoints;
  },
  arg: { ollama: server.url },
});

/** The long file in the editor, the cursor at the end of a line in its middle, after the connection check. */
async function openLongFileMidway(connected) {
  if (connected) {
    await page.waitForFunction(() => document.querySelector('[data-testid="chat-box"]')?.textContent?.includes('Conectado con'));
  } else {
    // A refused connection fails the check at once; the status dot then stays grey.
    await page.waitForTimeout(1500);
    if (await page.locator('.kc-dot.kc-online').count()) throw new Error('the model still counts as online');
  }
  await page.getByRole('button', { name: /Desarrollo/ }).click();
  await page.getByRole('button', { name: /^\s*Workspace/ }).click();
  await page.waitForSelector('.cm-content');
  await page.evaluate((f) => window.__KELT_WORKSPACE__.openFile(f), longFile);
  await page.waitForFunction(() => document.querySelector('.cm-content')?.textContent?.includes('export function f0('));
  // The search panel takes the cursor to the line, as a person would get there.
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+f');
  await page.keyboard.type(`f${MID_LINE}(`);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Escape');
  await page.keyboard.press('End');
  await page.waitForTimeout(300);
}

/** 200 completions, one at a time: a key, the debounce, the request, the ghost painted. */
async function completionRun() {
  await page.evaluate(installCompletionProbes);
  for (let i = 0; i < COMPLETIONS; i++) {
    // A letter, then taking it back: the line stays as it was and each edit asks anew.
    await page.keyboard.press(i % 2 ? 'Backspace' : 'q');
    await page.evaluate((n) => window.__completionProbes.ghostsPainted(n), i + 1);
  }
  return completionOverheads(await page.evaluate(() => window.__completionProbes.stop()));
}

/**
 * A few hundred keys as someone writes code: short bursts, a pause after "= " long enough for a
 * suggestion to arrive, the suggestion typed through, a new line.
 */
async function typingRun() {
  await page.evaluate(installKeyPaint);
  await page.keyboard.press('Enter');
  for (let k = 0; k < 16; k++) {
    await page.keyboard.type(`const v${k} = `, { delay: 25 });
    await page.waitForTimeout(250);
    await page.keyboard.type('values.length;', { delay: 25 });
    await page.keyboard.press('Enter');
  }
  await page.waitForTimeout(200);
  return page.evaluate(() => window.__keyPaint);
}

/** Runs `measure` under a trace; resolves with its result and the CPU reader for its spans. */
async function traced(measure) {
  await startCpuTrace(browser, page);
  const result = await measure();
  return [result, await stopCpuTrace(browser, page)];
}

await openLongFileMidway(true);
const [overheads, cpuCompleting] = await traced(completionRun);
const [keysOn, cpuTypingOn] = await traced(typingRun);
const asked = server.requests('ollama.generate').length;

useModelAt(await deadAddress());
await page.reload();
await openLongFileMidway(false);
const [keysOff, cpuTypingOff] = await traced(typingRun);

const pct = percentileOf;
const p50p99 = (xs) => `p50 ${pct(xs, 50).toFixed(1)} ms, p99 ${pct(xs, 99).toFixed(1)} ms`;
const pair = (what, wall, cpu, budget) => {
  for (const p of [50, 99]) budgetLine(`${what} p${p}`, pct(wall, p), `< ${budget} ms`, pct(wall, p) < budget);
  console.log(`  the page's main-thread CPU inside the same spans (other processes' load left out): ${p50p99(cpu)}`);
};

console.log(`${overheads.length} completions, the model answering at once (its round trip: ${p50p99(overheads.map((o) => o.roundTrip))})`);
pair(
  'debounce fired → request issued',
  overheads.map((o) => o.toRequest),
  overheads.map((o) => cpuCompleting(o.fired, o.request.start)),
  5,
);
pair(
  'answer arrived → ghost painted',
  overheads.map((o) => o.toDom + o.frameWork),
  overheads.map((o) => cpuCompleting(o.request.end, o.painted)),
  5,
);
console.log(`  not counted above: the wait for the display's next frame, ${p50p99(overheads.map((o) => o.frameWait))}`);

const keyWall = (keys) => keys.map((k) => k.to - k.from);
console.log(`\ntyping mid-file in 10,000 lines, ${keysOn.length} keys, the model answering at once`);
pair('Shadowpen on: key → paint', keyWall(keysOn), keysOn.map((k) => cpuTypingOn(k.from, k.to)), 16);
console.log(`  Shadowpen off, same keys: ${p50p99(keyWall(keysOff))}; main-thread CPU ${p50p99(keysOff.map((k) => cpuTypingOff(k.from, k.to)))}`);
console.log(`  requests to the model in all: ${asked}`);

await browser.close();
app.stop();
await server.close();
rmSync(home, { recursive: true, force: true });
