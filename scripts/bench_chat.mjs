// Driven by scripts/bench-chat.sh: prints each figure beside its budget.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { start } from '../tests/fixtures/model-server/server.mjs';
import { budgetLine, launchChromium, openWorkspace, percentileOf, startServedHost } from './lib/served_page.mjs';

const [binary] = process.argv.slice(2);
const MODEL = 'llama3:latest';
const PIECES = 20_000;
const TOOL_CALLS = 30;

const home = mkdtempSync(path.join(os.tmpdir(), 'kelt-bench-chat-'));
const smallFile = path.join(home, 'QuillfenCode', 'src', 'util.ts');
mkdirSync(path.dirname(smallFile), { recursive: true });
writeFileSync(smallFile, 'export const suma = (a: number, b: number) => a + b;\n');

const server = await start({ port: 0, cors: 'on', models: { ollama: [MODEL] } });
// The active AI record, as the settings screen would have saved it: Ollama on the scripted server.
mkdirSync(path.join(home, '.quillfencode'));
writeFileSync(
  path.join(home, '.quillfencode', 'ai_config.json'),
  JSON.stringify({ provider: 'ollama', name: 'Ollama (Local)', baseUrl: server.url, model: MODEL, apiKey: '' }),
);

const app = await startServedHost(binary, home);
const browser = await launchChromium();
const page = await openWorkspace(browser, app.startUrl, {
  script: (endpoints) => {
    window.__KELT_PROVIDER_ENDPOINTS__ = endpoints;
  },
  arg: { ollama: server.url },
});

/** A new page load, so every part starts from a chat with nothing in it but the greeting. */
async function freshChat() {
  await page.reload();
  await page.waitForFunction(() => window.__KELT_CHAT__ && document.querySelector('[data-testid="chat-box"]')?.textContent?.includes('Conectado con'));
}

// The scripted answer: a short word over and over in paragraphs of 100 words, as a long answer
// comes, then a last word that says it is all there. (One paragraph of 160 KB would measure the
// browser's own layout of it, which takes longer than a frame on its own.)
const WORD = 'palabra';
const LAST_WORD = 'terminado';
const PARAGRAPH_WORDS = 100;
const ANSWER = [
  ...Array.from({ length: PIECES - 1 }, (_, i) => ((i + 1) % PARAGRAPH_WORDS ? `${WORD} ` : `${WORD}\n\n`)),
  LAST_WORD,
];

/** The model server's own time for the stream: first piece to last piece, read by a plain client. */
async function serverStreamTime(reply) {
  server.script('ollama.chat', reply);
  const res = await fetch(`${server.url}/api/chat`, {
    method: 'POST',
    body: JSON.stringify({ model: MODEL, messages: [{ role: 'user', content: 'hola' }], stream: true }),
  });
  let first;
  let last;
  let lines = 0;
  for await (const chunk of res.body) {
    last = performance.now();
    first ??= last;
    for (const byte of chunk) if (byte === 10) lines++;
  }
  if (lines !== PIECES + 1) throw new Error(`the plain client read ${lines} lines, not ${PIECES + 1}`);
  return last - first;
}

/**
 * Runs `during` with the page's main thread traced: its result, and the processor time of the
 * main thread's longest task. A task's length on the clock also counts the time other programs
 * on a busy machine held the processor; its own processor time does not.
 */
async function withMainThreadTrace(during) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: ['toplevel', '__metadata'] }, transferMode: 'ReportEvents' });
  const result = await during();
  await cdp.send('Tracing.end');
  await complete;
  await cdp.detach();
  const isMain = (e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain';
  const main = new Set(events.filter(isMain).map((e) => `${e.pid}:${e.tid}`));
  const isTask = (e) => e.ph === 'X' && (e.name === 'ThreadControllerImpl::RunTask' || e.name === 'RunTask');
  const tasks = events.filter((e) => isTask(e) && main.has(`${e.pid}:${e.tid}`));
  if (!tasks.length) throw new Error('the trace holds no task of the page');
  return { result, longestTaskCpu: Math.max(...tasks.map((e) => (e.tdur ?? 0) / 1000)) };
}

/**
 * Send → the whole answer shown in the chat, with the page's longest task and longest gap between
 * two frames while it streams.
 */
async function chatStreamTime(reply) {
  await freshChat();
  server.script('ollama.chat', reply);
  const { result: figures, longestTaskCpu } = await withMainThreadTrace(() => page.evaluate(async (lastWord) => {
    const log = document.querySelector('[data-testid="chat-notes"]');
    let longestTask = 0;
    const observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) longestTask = Math.max(longestTask, entry.duration);
    });
    observer.observe({ type: 'longtask' });
    let longestFrameGap = 0;
    let firstShown;
    const sent = performance.now();
    void window.__KELT_CHAT__.send('Escribe una respuesta larga');
    const done = await new Promise((resolve, reject) => {
      setTimeout(() => reject(new Error('the whole answer was not shown within two minutes')), 120_000);
      let previous = performance.now();
      const frame = (now) => {
        longestFrameGap = Math.max(longestFrameGap, now - previous);
        previous = now;
        if (firstShown === undefined && log.querySelector('[data-role="ai"] .kelt-md')?.textContent) firstShown = performance.now();
        if (log.textContent.includes(lastWord)) resolve(performance.now());
        else requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
    // Tasks still running when the answer showed are reported a moment later.
    await new Promise((resolve) => setTimeout(resolve, 100));
    observer.disconnect();
    return { total: done - sent, firstShown: firstShown - sent, longestTask, longestFrameGap };
  }, LAST_WORD));
  const words = await page.evaluate(
    (word) => [...document.querySelectorAll('[data-testid="chat-notes"] [data-role="ai"] .kelt-md')].at(-1).textContent.split(word).length - 1,
    WORD,
  );
  if (words !== PIECES - 1) throw new Error(`the chat shows the word ${words} times, not ${PIECES - 1}`);
  return { ...figures, longestTaskCpu };
}

/** The longest task and gap between frames of the chat page doing nothing, for comparison. */
async function idlePage() {
  await freshChat();
  return page.evaluate(async () => {
    let longestTask = 0;
    const observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) longestTask = Math.max(longestTask, entry.duration);
    });
    observer.observe({ type: 'longtask' });
    let longestFrameGap = 0;
    const end = performance.now() + 3000;
    await new Promise((resolve) => {
      let previous = performance.now();
      const frame = (now) => {
        longestFrameGap = Math.max(longestFrameGap, now - previous);
        previous = now;
        if (now < end) requestAnimationFrame(frame);
        else resolve();
      };
      requestAnimationFrame(frame);
    });
    observer.disconnect();
    return { longestTask, longestFrameGap };
  });
}

/** Model reply written → next model request in, for each tool call (the server's clock). */
async function toolCallOverheads() {
  await freshChat();
  await page.getByRole('button', { name: /Modo Supremo OFF/ }).click(); // more turns than the default limit
  server.reset();
  const call = { toolCalls: [{ name: 'read_file', arguments: { path: smallFile } }] };
  server.script('ollama.chat', ...Array.from({ length: TOOL_CALLS }, () => call), { content: 'Lecturas terminadas.' });
  await page.evaluate(() => void window.__KELT_CHAT__.send('Lee el archivo una y otra vez', 'replace_in_file'));
  await page.waitForFunction(() => document.querySelector('[data-testid="chat-notes"]').textContent.includes('Lecturas terminadas.'), null, {
    timeout: 60_000,
  });
  const asked = server.requests('ollama.chat');
  if (asked.length !== TOOL_CALLS + 1) throw new Error(`the model was asked ${asked.length} times, not ${TOOL_CALLS + 1}`);
  return asked.slice(1).map((request, i) => request.receivedAt - asked[i].answeredAt);
}

const ms = (x) => `${x.toFixed(1)} ms`;
const SAMPLE_LINE = JSON.stringify({ model: MODEL, created_at: new Date().toISOString(), message: { role: 'assistant', content: `${WORD} ` }, done: false }).length + 1;
const PIECES_PER_WRITE = 8;
const paced = { gapMs: 1, chunkSize: PIECES_PER_WRITE * SAMPLE_LINE };
const streams = [
  { label: `${PIECES_PER_WRITE} pieces every ms`, reply: { content: ANSWER, ...paced } },
  { label: 'no gap', reply: { content: ANSWER, gapMs: 0 } },
];
const overheads = await toolCallOverheads();
const streamed = [];
for (const { label, reply } of streams) {
  const serverTime = await serverStreamTime(reply);
  streamed.push({ label, serverTime, chat: await chatStreamTime(reply) });
}
const idle = await idlePage();

console.log(`streamed answer of ${PIECES.toLocaleString('en')} pieces (Ollama chat stream):`);
for (const { label, serverTime, chat } of streamed) {
  const ratio = chat.total / serverTime;
  console.log(`  ${label}: model server ${ms(serverTime)} first to last piece; chat shows its first piece after ${ms(chat.firstShown)}`);
  budgetLine(`  send → whole answer shown (${ratio.toFixed(2)}x server)`, chat.total, `≤ 1.2 × ${serverTime.toFixed(0)} ms`, ratio <= 1.2);
  budgetLine('  longest task while it streams', chat.longestTask, '≤ 50 ms', chat.longestTask <= 50);
  budgetLine('  … the processor time of the longest task', chat.longestTaskCpu, '≤ 50 ms', chat.longestTaskCpu <= 50);
  console.log(`  longest gap between two frames: ${ms(chat.longestFrameGap)}`);
}
console.log(`  the same page with nothing to do for 3 s (what this machine costs alone): longest task ${ms(idle.longestTask)}, ` +
  `longest gap between two frames ${ms(idle.longestFrameGap)}`);
console.log(`agent, ${TOOL_CALLS} read_file calls: model reply written → next model request`);
budgetLine('  per tool call p50', percentileOf(overheads, 50), '< 20 ms', percentileOf(overheads, 50) < 20);
console.log(`  p95 ${ms(percentileOf(overheads, 95))}, fastest ${ms(Math.min(...overheads))}, longest ${ms(Math.max(...overheads))}`);

await browser.close();
app.stop();
await server.close();
rmSync(home, { recursive: true, force: true });
