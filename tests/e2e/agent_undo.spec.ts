import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from '@playwright/test';
import type { ModelServer } from '../fixtures/model-server/server.mjs';
import { chatBox, sendWithTools, startModelServer, useModelServer } from './support/assistant';
import type { Companion } from './support/companion';
import { expect, keepScreenshot, newEmail, test } from './support/fixtures';
import { explorerRow, openSignedIn, PROJECT_FILES, signedUpUser, startWorkspaceHost, type Workspace } from './support/workspace';

const ANSWER = 'Listo: cambios aplicados.';

test.describe('undoing what an agent request changed', () => {
  let server: ModelServer;
  let ws: Workspace;
  let token: string;

  test.beforeAll(async () => {
    server = await startModelServer();
  });
  test.afterAll(async () => {
    await server?.close();
  });
  test.beforeEach(async ({ companion, ceo }) => {
    void ceo; // the first account is the CEO; ours must be a plain user
    server.reset().setModels('ollama', ['llama3:latest']);
    ws = await startWorkspaceHost(companion);
    useModelServer(ws, server);
    token = await signedUpUser(companion, newEmail('deshacer'), 'Deshacer2024');
  });
  test.afterEach(async () => {
    await ws?.close();
  });

  const original = (relative: string) => PROJECT_FILES[relative];
  const onDisk = (relative: string) => readFileSync(ws.file(relative), 'utf8');
  const answer = (page: Page) => chatBox(page).locator('[data-role="ai"]').filter({ hasText: ANSWER });
  const undoButton = (page: Page) => answer(page).getByRole('button', { name: 'Deshacer cambios' });

  /** The workspace in the code layout: the chat beside the editor, where reviews are accepted. */
  async function openCodeLayout(page: Page) {
    await openSignedIn(page, ws, token);
    await expect(chatBox(page)).toContainText('Conectado con Ollama (Local)');
    await page.getByRole('button', { name: /Desarrollo/ }).click();
    await page.getByRole('button', { name: /^\s*Workspace/ }).click();
  }

  test('a request that writes two files and creates one is undone in one click', async ({ page }) => {
    server.script(
      'ollama.chat',
      {
        toolCalls: [
          { name: 'write_file', arguments: { path: ws.file('src/util.ts'), content: 'export const suma = () => 0;\n' } },
          { name: 'write_file', arguments: { path: ws.file('src/nuevo.ts'), content: 'export const nuevo = true;\n' } },
        ],
      },
      { toolCalls: [{ name: 'replace_in_file', arguments: { path: ws.file('src/App.tsx'), target: 'Hola', replacement: 'Adiós' } }] },
      { content: ANSWER },
    );
    await openCodeLayout(page);
    await sendWithTools(page, 'Cambia util, crea nuevo y despide a App');
    await expect(answer(page)).toBeVisible();
    // The review is written only when the user accepts it, after the request ended.
    await expect(page.getByTestId('review-bar')).toBeVisible();
    await page.getByTestId('status-bar').click();
    await page.keyboard.press('Enter');
    await expect(page.getByTestId('review-bar')).toHaveCount(0);
    expect([onDisk('src/util.ts'), onDisk('src/App.tsx'), onDisk('src/nuevo.ts')]).toEqual([
      'export const suma = () => 0;\n',
      original('src/App.tsx').replace('Hola', 'Adiós'),
      'export const nuevo = true;\n',
    ]);
    await explorerRow(page, ws.file('src')).click();
    await expect(explorerRow(page, ws.file('src/nuevo.ts'))).toBeVisible();
    // Kept in the product's own folder, which ignores itself; never inside a repository's data.
    expect(readdirSync(ws.file('.kelt/checkpoints'))).toHaveLength(1);
    expect(existsSync(ws.file('.kelt/.gitignore'))).toBe(true);

    await undoButton(page).click();
    const report = chatBox(page).locator('[data-role="ai"]').filter({ hasText: 'Cambios deshechos.' });
    await expect(report).toContainText('Restaurado: src/util.ts');
    await expect(report).toContainText('Restaurado: src/App.tsx');
    await expect(report).toContainText('Eliminado: src/nuevo.ts');
    await expect(answer(page)).toContainText('✓ Cambios deshechos');
    await expect(undoButton(page)).toHaveCount(0);
    expect([onDisk('src/util.ts'), onDisk('src/App.tsx')]).toEqual([original('src/util.ts'), original('src/App.tsx')]);
    expect(existsSync(ws.file('src/nuevo.ts'))).toBe(false);
    await expect(explorerRow(page, ws.file('src/nuevo.ts'))).toHaveCount(0);
    // The editor showed App.tsx through the review; it shows the restored text now.
    await expect(page.locator('.cm-content')).toContainText('Hola');
    await keepScreenshot(page, 'agent-undo-restored');
  });

  test('after the user edits a changed file, undo names it and waits for a confirmation', async ({ page }) => {
    server.script(
      'ollama.chat',
      { toolCalls: [{ name: 'write_file', arguments: { path: ws.file('src/util.ts'), content: 'export const suma = () => 0;\n' } }] },
      { content: ANSWER },
    );
    await openCodeLayout(page);
    await sendWithTools(page, 'Cambia util');
    await expect(undoButton(page)).toBeVisible();
    await page.evaluate((file) => window.__KELT_WORKSPACE__!.openFile(file), ws.file('src/util.ts'));
    await expect(page.locator('.cm-content')).toContainText('suma = () => 0');
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type('// mío\n');
    await page.keyboard.press('Control+s');
    await expect.poll(() => onDisk('src/util.ts')).toContain('// mío');

    await undoButton(page).click();
    const warning = answer(page).getByRole('alert');
    await expect(warning).toContainText('Modificaste este archivo después de esta petición: src/util.ts');
    await keepScreenshot(page, 'agent-undo-asks');
    expect(onDisk('src/util.ts')).toContain('// mío');
    await warning.getByRole('button', { name: 'Cancelar' }).click();
    await expect(warning).toHaveCount(0);
    expect(onDisk('src/util.ts')).toContain('// mío');

    await undoButton(page).click();
    await answer(page).getByRole('button', { name: 'Deshacer de todos modos' }).click();
    await expect(answer(page)).toContainText('✓ Cambios deshechos');
    expect(onDisk('src/util.ts')).toBe(original('src/util.ts'));
    await expect(page.locator('.cm-content')).not.toContainText('// mío');
  });

  test('a checkpoint survives a restart of the served host', async ({ page, companion }) => {
    server.script(
      'ollama.chat',
      {
        toolCalls: [
          { name: 'write_file', arguments: { path: ws.file('README.md'), content: '# Otro\n' } },
          { name: 'write_file', arguments: { path: ws.file('docs/extra.md'), content: 'extra\n' } },
        ],
      },
      { content: ANSWER },
    );
    await openCodeLayout(page);
    await sendWithTools(page, 'Reescribe el README');
    await expect(undoButton(page)).toBeVisible();
    await expect.poll(() => storedCheckpoints(companion, token)).toBe(1);

    await ws.restart();
    await openCodeLayout(page);
    await page.getByRole('button', { name: 'Historial Neural' }).click();
    await page.getByRole('navigation', { name: 'Timeline Neural' }).getByRole('button', { name: /Reescribe el README/ }).click();
    await undoButton(page).click();
    await expect(chatBox(page)).toContainText('Restaurado: README.md');
    expect(onDisk('README.md')).toBe(original('README.md'));
    expect(existsSync(ws.file('docs/extra.md'))).toBe(false);
  });

  test('a damaged checkpoint file gives a clear error and touches nothing', async ({ page }) => {
    server.script(
      'ollama.chat',
      { toolCalls: [{ name: 'write_file', arguments: { path: ws.file('README.md'), content: '# Otro\n' } }] },
      { content: ANSWER },
    );
    await openCodeLayout(page);
    await sendWithTools(page, 'Reescribe el README');
    await expect(undoButton(page)).toBeVisible();
    const [name] = readdirSync(ws.file('.kelt/checkpoints'));
    const stored = path.join(ws.file('.kelt/checkpoints'), name);
    writeFileSync(stored, '{"version":1,"files":[');

    await undoButton(page).click();
    await expect(answer(page).getByRole('alert')).toHaveText(`El punto de restauración ${stored} está dañado y no se puede usar.`);
    expect(onDisk('README.md')).toBe('# Otro\n');
  });
});

/** How many answers of the user's stored chats hold a checkpoint. */
async function storedCheckpoints(companion: Companion, token: string): Promise<number> {
  const auth = { headers: { Authorization: `Bearer ${token}` } };
  const chats = (await (await fetch(`${companion.url}/api/chats`, auth)).json()) as { _id: string }[];
  let count = 0;
  for (const { _id } of chats) {
    const chat = (await (await fetch(`${companion.url}/api/chats/${_id}`, auth)).json()) as { messages: { checkpoint?: unknown }[] };
    count += chat.messages.filter((m) => m.checkpoint).length;
  }
  return count;
}
