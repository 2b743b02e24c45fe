// How long a long answer takes to render in headless Chromium, against the Vite dev server.
// Run from ui/: node assistant/chat/markdown/render_timing.mjs. A measuring script, not a test:
// the figures depend on the machine.
import { chromium } from 'playwright-core';
import { createServer } from 'vite';

const SECTION = [
  '## Paso {n}: **ajustes** del _servidor_ con `config.ts` y [la guía](https://docs.example/guia?p={n})',
  '',
  'El servicio lee www.example.com/{n} y ~~descarta~~ filtra las entradas &amp; claves; <b>nota</b> &lt;ok&gt;.',
  '',
  '- [x] compilar el módulo {n}',
  '- [ ] revisar `tests/{n}.ts`',
  '  1. primero',
  '  2. después',
  '',
  '| campo | tipo | valor |',
  '|:--|:-:|--:|',
  '| id | number | {n} |',
  '| name | string | **x** |',
  '',
  '```ts',
  'export async function load{n}(path: string): Promise<Record<string, number>> {',
  '  const text = await readFile(path, "utf8"); // lee el archivo',
  '  return Object.fromEntries(text.split("\\n").map((line, i) => [line, i * {n}]));',
  '}',
  '```',
  '',
  '```python',
  'def load_{n}(path):',
  '    with open(path) as f:',
  '        return {line: i for i, line in enumerate(f)}',
  '```',
  '',
  '> Cita {n} con un enlace <https://example.org/{n}> y una imagen ![gráfico](https://img.example/{n}.png).',
  '',
].join('\n');

let answer = '';
for (let n = 0; answer.length < 200 * 1024; n++) answer += SECTION.replaceAll('{n}', String(n));

// Runs in the page: one cold render, a warm render with every grammar loaded, then streamed words.
const PAGE_MODULE = `
import { createElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { MarkdownAnswer } from '/assistant/chat/markdown/index.ts';
import { parseAnswer } from '/assistant/chat/markdown/parse_answer.ts';
import { loadHighlighter } from '/assistant/chat/markdown/code_colouring.ts';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const time = (fn) => { const start = performance.now(); fn(); return performance.now() - start; };
const pause = () => new Promise((resolve) => setTimeout(resolve));

let text = await (await fetch('/__answer')).text();
const codeBlocks = text.split('\\n\\u0060\\u0060\\u0060\\n').length - 1;
const element = () => createElement(MarkdownAnswer, { text, onInsertCode() {} });
let longest = 0;
new PerformanceObserver((list) => list.getEntries().forEach((e) => (longest = Math.max(longest, e.duration)))).observe({ type: 'longtask' });

/** Time to the first paintable render, time until every block is in the page, longest task between. */
async function mount() {
  const host = document.body.appendChild(document.createElement('div'));
  const root = createRoot(host);
  const start = performance.now();
  flushSync(() => root.render(element()));
  const first = performance.now() - start;
  longest = 0;
  while (host.querySelectorAll('figure').length < codeBlocks) await pause();
  const all = performance.now() - start;
  await new Promise((resolve) => setTimeout(resolve, 50));
  return { root, host, first, all, longest };
}

const results = { kb: Math.round(text.length / 1024), codeBlocks };
results.parseWhole = median(Array.from({ length: 9 }, () => time(() => parseAnswer(text))));
let run = await mount();
results.cold = { first: run.first, all: run.all, longest: run.longest };
run.root.unmount(); run.host.remove();
const highlighter = await loadHighlighter();
await Promise.all(['tsx', 'python'].map((language) => highlighter.loadParser(language)));
const warm = [];
for (let i = 0; i < 5; i++) { run = await mount(); warm.push(run); run.root.unmount(); run.host.remove(); }
results.warm = { first: median(warm.map((r) => r.first)), all: median(warm.map((r) => r.all)), longest: median(warm.map((r) => r.longest)) };
run = await mount();
const streamed = [];
for (let i = 0; i < 20; i++) {
  text += ' más';
  const start = performance.now();
  flushSync(() => run.root.render(element()));
  while (!run.host.textContent.endsWith('más'.repeat(1)) || run.host.textContent.split(' más').length - 1 < i + 1) await pause();
  streamed.push(performance.now() - start);
}
results.streamed = median(streamed);
window.__timing = results;
`;

const vite = await createServer({
  server: { host: '127.0.0.1', port: 0, hmr: false },
  logLevel: 'error',
  plugins: [{
    name: 'render-timing-page',
    resolveId: (id) => (id === '/__timing.js' ? '\0timing-page' : null),
    load: (id) => (id === '\0timing-page' ? PAGE_MODULE : null),
    configureServer(server) {
      server.middlewares.use('/__answer', (_, res) => res.end(answer));
      server.middlewares.use('/__timing', (req, res, next) => {
        if (req.url !== '/' && req.url !== '') return next();
        res.setHeader('content-type', 'text/html');
        res.end('<!doctype html><body><script type="module" src="/__timing.js"></script></body>');
      });
    },
  }],
});
await vite.listen();
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium' });
try {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error(error));
  await page.goto(`http://127.0.0.1:${vite.config.server.port === 0 ? vite.httpServer.address().port : vite.config.server.port}/__timing/`);
  const r = await (await page.waitForFunction(() => window.__timing, null, { timeout: 120_000 })).jsonValue();
  const ms = (x) => `${x.toFixed(1)} ms`;
  console.log(`answer: ${r.kb} KB, ${r.codeBlocks} code blocks`);
  console.log(`marked lexer over the whole answer at once (for comparison): ${ms(r.parseWhole)}`);
  for (const [label, m] of [['cold, highlighter not loaded', r.cold], ['warm, grammars loaded (median of 5)', r.warm]]) {
    console.log(`${label}: first render ${ms(m.first)}, whole answer in the page ${ms(m.all)}, longest task ${ms(m.longest)}`);
  }
  console.log(`one more streamed word until shown (median of 20): ${ms(r.streamed)}`);
} finally {
  await browser.close();
  await vite.close();
}
