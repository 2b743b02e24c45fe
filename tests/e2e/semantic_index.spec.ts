import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import type { Page } from '@playwright/test';
import type { ModelServer } from '../fixtures/model-server/server.mjs';
import { CHAT_MODEL, startModelServer, useModelServer } from './support/assistant';
import { expect, keepScreenshot, newEmail, test } from './support/fixtures';
import { openSignedIn, signedUpUser, startWorkspaceHost, type Workspace } from './support/workspace';

// A project of nested folders, an ignore file, a folder skipped by name and a file of another
// model's index that is gone from disk.
const FILES: Record<string, string> = {
  'src/app/cart/total.ts': 'export function totalPrice(cart) {\n  return cart.items.reduce((sum, item) => sum + item.price, 0);\n}\n',
  'src/user.ts': 'export function loginUser(email, password) {\n  return openSession(email, password);\n}\n',
  'lib/deep/nested/more/util.py': 'def slugify(title):\n    return title.lower().replace(" ", "-")\n',
  'README.MD': '# Tienda\n\nCarrito y usuarios.\n',
  'notes.txt': 'not a source file\n',
  'generated/out.ts': 'export const generated = true;\n',
  'Build/bundle.js': 'var bundled = 1;\n',
  '.ignore': 'generated/\n',
  '.kelt/embeddings.json': JSON.stringify(
    { model: 'old-embed-model', files: { 'gone.ts': { hash: '1_61', chunks: [{ filePath: 'gone.ts', content: 'a', startLine: 1, endLine: 1, vector: [1] }] } } },
    null,
    2,
  ),
};
const INDEXED = ['README.MD', 'lib/deep/nested/more/util.py', 'src/app/cart/total.ts', 'src/user.ts'];

test.describe('semantic index', () => {
  let ws: Workspace;
  let server: ModelServer;
  let token: string;

  test.beforeAll(async ({ companion, ceo }) => {
    void ceo;
    server = await startModelServer();
    ws = await startWorkspaceHost(companion, FILES);
    useModelServer(ws, server);
    token = await signedUpUser(companion, newEmail('rag'), 'Semantica2024');
  });
  test.afterAll(async () => {
    await ws?.close();
    await server?.close();
  });

  const indexFile = () => JSON.parse(readFileSync(ws.file('.kelt/embeddings.json'), 'utf8')) as { model: string; files: Record<string, { hash: string; chunks: unknown[] }> };
  const rag = (page: Page) => page.getByTestId('status-bar').getByText(/⚡ RAG:/);
  const embedInputs = () => server.requests('ollama.embed').flatMap((r) => [(r.body as { input: string | string[] }).input].flat());
  const focusWindow = (page: Page) => page.evaluate(() => window.dispatchEvent(new Event('focus')));

  test('indexes every depth, then re-embeds only what changed and forgets what is gone', async ({ page }) => {
    server.reset().setModels('ollama', [CHAT_MODEL, 'nomic-embed-text']);
    // Slow embeddings, so the status bar can be read while the run goes.
    server.script('ollama.embed', { delayMs: 1500 });
    await page.addInitScript((ollama) => {
      window.__KELT_PROVIDER_ENDPOINTS__ = { ollama };
    }, server.url);
    await openSignedIn(page, ws, token);
    await expect(rag(page)).toBeVisible();
    await keepScreenshot(page, 'semantic-index-status');
    await expect(rag(page)).toHaveCount(0, { timeout: 20_000 });

    // Another model's index was rebuilt: its entry for a file that no longer exists is gone.
    const first = indexFile();
    expect(first.model).toBe('nomic-embed-text');
    expect(Object.keys(first.files).sort()).toEqual(INDEXED);
    expect(embedInputs()).toHaveLength(INDEXED.length);
    expect(readFileSync(ws.file('.kelt/embeddings.json'), 'utf8')).toBe(JSON.stringify(first, null, 2));

    // One character changed: only that file goes to the server again.
    server.reset().setModels('ollama', [CHAT_MODEL, 'nomic-embed-text']);
    server.script('ollama.embed', { delayMs: 1000 });
    writeFileSync(ws.file('src/user.ts'), FILES['src/user.ts'].replace('password)', 'passw0rd)'));
    await focusWindow(page);
    await expect(page.getByTestId('status-bar')).toContainText('⚡ RAG: Reindexando...');
    await expect(rag(page)).toHaveCount(0, { timeout: 20_000 });
    expect(embedInputs()).toEqual([expect.stringContaining('passw0rd')]);
    expect(indexFile().files['src/user.ts'].hash).not.toBe(first.files['src/user.ts'].hash);

    // A deleted file leaves the index at the next run.
    rmSync(ws.file('README.MD'));
    await focusWindow(page);
    await expect.poll(() => Object.keys(indexFile().files).sort()).toEqual(INDEXED.filter((f) => f !== 'README.MD'));
    expect(embedInputs()).toHaveLength(1);
  });

  test("a chat request carries the project's nearest fragment", async ({ page }) => {
    server.reset().setModels('ollama', [CHAT_MODEL, 'nomic-embed-text']);
    server.script('ollama.chat', { content: 'Está en src/user.ts.' });
    await page.addInitScript((ollama) => {
      window.__KELT_PROVIDER_ENDPOINTS__ = { ollama };
    }, server.url);
    await openSignedIn(page, ws, token);
    await expect.poll(() => existsSync(ws.file('.kelt/embeddings.json')) && Object.keys(indexFile().files).length).toBeGreaterThan(0);
    await expect(rag(page)).toHaveCount(0, { timeout: 20_000 });

    const input = page.getByTestId('chat-box').getByRole('textbox');
    await input.fill('¿dónde está loginUser con email y password?');
    await input.press('Enter');
    await expect(page.getByTestId('chat-box')).toContainText('Está en src/user.ts.');
    const system = (server.requests('ollama.chat').at(-1)?.body as { messages: { role: string; content: string }[] }).messages.find((m) => m.role === 'system')?.content ?? '';
    expect(system).toContain('## CONTEXTO SEMÁNTICO DEL PROYECTO (Fragmentos relevantes encontrados):');
    expect(system).toMatch(/\[Fragmento #1\] Archivo: src\/user\.ts \(Líneas 1-\d+\) \(Relevancia: \d+%\)/);
    expect(system).toContain('loginUser(email, passw');
  });
});
