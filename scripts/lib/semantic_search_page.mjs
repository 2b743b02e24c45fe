// The semantic index's ranking in a blank Chromium page: the interface's search and index-file
// modules bundled with rolldown (it comes with vite), an index of `chunks` vectors generated in the
// page, formatted the way the product writes it, then parsed, tabled and searched.
import { writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(path.resolve('ui/package.json'));

async function bundleSemanticModules(tempDir) {
  const { build } = await import(require.resolve('rolldown'));
  const semantic = path.resolve('ui/assistant/semantic');
  const entry = path.join(tempDir, 'semantic_entry.ts');
  writeFileSync(
    entry,
    `export { buildVectorTable, topHits, semanticSection } from ${JSON.stringify(`${semantic}/search`)};\n` +
      `export { parseIndex, IndexText } from ${JSON.stringify(`${semantic}/index_file`)};\n`,
  );
  const out = await build({ input: entry, write: false, logLevel: 'silent', output: { format: 'iife', name: 'semantic' } });
  return out.output[0].code;
}

/** Figures in ms: `parse` and `table` once, `searches` one per query (ranking + section). */
export async function searchFigures(browser, tempDir, { chunks, dims, queries }) {
  const page = await browser.newPage();
  await page.addScriptTag({ content: await bundleSemanticModules(tempDir) });
  const built = await page.evaluate(
    ({ chunks, dims }) => {
      const { buildVectorTable, parseIndex, IndexText } = window.semantic;
      let seed = 42;
      const random = () => ((seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0) / 2 ** 32) * 2 - 1;
      // Chunks gather around 100 topics, so a query near a topic has many qualifying chunks to sort.
      const topics = Array.from({ length: 100 }, () => Array.from({ length: dims }, random));
      const near = (topic) => topic.map((v) => Math.fround(v + random() * 0.8)); // float32, as models answer
      const line = 'export function handler(request: Request): Response { return respond(request.body); }';
      const content = Array.from({ length: 30 }, () => line).join('\n');
      const files = {};
      const PER_FILE = 5;
      for (let i = 0; i < chunks; i++) {
        const filePath = `src/module${Math.floor(i / PER_FILE)}.ts`;
        files[filePath] ??= { hash: `${content.length}_${i.toString(16)}`, chunks: [] };
        const start = (i % PER_FILE) * 22;
        files[filePath].chunks.push({ filePath, content, startLine: start + 1, endLine: start + 30, vector: near(topics[i % topics.length]) });
      }
      const text = new IndexText().text({ model: 'nomic-embed-text:latest', files });
      const t0 = performance.now();
      const index = parseIndex(text);
      const t1 = performance.now();
      const table = buildVectorTable(index);
      const t2 = performance.now();
      window.bench = { table, topics, near };
      return { parse: t1 - t0, table: t2 - t1, megabytes: text.length / 1e6, tabled: table.chunks.length };
    },
    { chunks, dims },
  );
  if (built.tabled !== chunks) throw new Error(`the table holds ${built.tabled} chunks, not ${chunks}`);
  // The file's text and the parsed copy are garbage now; a search comes later than that.
  await page.waitForTimeout(2000);
  const searched = await page.evaluate((queries) => {
    const { topHits, semanticSection } = window.semantic;
    const { table, topics, near } = window.bench;
    const searches = [];
    let sectionChars = 0;
    for (let i = -5; i < queries; i++) {
      const query = near(topics[((i + 5) * 7) % topics.length]); // its embedding is not timed
      const t0 = performance.now();
      const section = semanticSection(topHits(table, query));
      const t1 = performance.now();
      if (!section) throw new Error('a query near a topic found no chunk');
      sectionChars = section.length;
      if (i >= 0) searches.push(t1 - t0); // the first few warm the code up
    }
    return { searches, sectionChars };
  }, queries);
  await page.close();
  return { ...built, ...searched };
}
