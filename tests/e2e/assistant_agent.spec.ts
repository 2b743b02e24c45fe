import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { ModelServer } from '../fixtures/model-server/server.mjs';
import { chatBox, sendWithTools, startModelServer, toolResults, typeAndSend, useModelServer } from './support/assistant';
import { expect, newEmail, test } from './support/fixtures';
import { openSignedIn, signedUpUser, startWorkspaceHost, type Workspace } from './support/workspace';

test.describe('assistant answers and the agent loop', () => {
  let ws: Workspace;
  let server: ModelServer;
  let token: string;

  test.beforeAll(async ({ companion, ceo }) => {
    void ceo; // the first account is the CEO; ours must be a plain user
    server = await startModelServer();
    ws = await startWorkspaceHost(companion);
    useModelServer(ws, server);
    token = await signedUpUser(companion, newEmail('agente'), 'Agente2024ok');
  });
  test.afterAll(async () => {
    await ws?.close();
    await server?.close();
  });
  test.beforeEach(async ({ page }) => {
    server.reset().setModels('ollama', ['llama3:latest']);
    await openSignedIn(page, ws, token);
    await expect(chatBox(page)).toContainText('Conectado con Ollama (Local)');
  });

  test('a streamed answer shows its reasoning and renders Markdown with working code actions', async ({ page, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const reasoning = ['Comparo ', 'los dos ', 'lenguajes.'];
    server.script('ollama.chat', {
      thinking: reasoning,
      content: [
        'Resumen **claro**:\n\n| Lenguaje | Tipado |\n|',
        '---|---|\n| TypeScript | estático |\n| Python | dinámico |\n\n```ts\nconst total',
        ' = 1;\n```\n',
      ],
      gapMs: 30,
    });
    // The code layout with a file open, so an answer's code has a cursor to go to.
    await page.getByRole('button', { name: /Desarrollo/ }).click();
    await page.getByRole('button', { name: /^\s*Workspace/ }).click();
    await page.evaluate((file) => window.__KELT_WORKSPACE__!.openFile(file), ws.file('src/util.ts'));
    await expect(page.locator('.cm-content')).toContainText('export const suma');
    await typeAndSend(page, 'compara los lenguajes');

    const answer = chatBox(page).locator('[data-role="ai"]').last();
    await expect(answer.getByText(`🧠 Razonamiento (${reasoning.join('').length} caracteres)`)).toBeVisible();
    await expect(answer.getByText(reasoning.join(''))).toHaveCount(0); // collapsed at first
    await answer.getByText('Mostrar ▼').click();
    await expect(answer.getByText(reasoning.join(''))).toBeVisible();

    await expect(answer.locator('strong')).toHaveText('claro');
    const table = answer.locator('table');
    await expect(table.locator('th')).toHaveText(['Lenguaje', 'Tipado']);
    await expect(table.locator('tbody td')).toHaveText(['TypeScript', 'estático', 'Python', 'dinámico']);
    await expect(answer).not.toContainText('|---|');

    const code = answer.getByRole('figure');
    await expect(code).toContainText('const total = 1;');
    await code.getByRole('button', { name: 'Copiar' }).click();
    await expect(code.getByRole('status')).toHaveText('Copiado');
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('const total = 1;');
    await code.getByRole('button', { name: 'Insertar en el cursor' }).click();
    await expect(page.locator('.cm-content')).toContainText('const total = 1;');
    await expect(page.locator('.cm-content')).toContainText('export const suma');
  });

  for (const allow of [true, false]) {
    test(`a read outside the project waits for the user (${allow ? 'allowed' : 'declined'})`, async ({ page }) => {
      const outside = mkdtempSync(path.join(os.tmpdir(), 'kelt-e2e-outside-'));
      try {
        const secret = path.join(outside, 'claves.txt');
        writeFileSync(secret, 'contenido-privado-7731\n');
        server.script('ollama.chat', { toolCalls: [{ name: 'read_file', arguments: { path: secret } }] }, { content: 'Entendido.' });
        await sendWithTools(page, 'lee ese archivo');

        const dialog = page.getByRole('alertdialog');
        await expect(dialog).toContainText('La herramienta read_file quiere acceder a una ruta fuera del proyecto abierto:');
        await expect(dialog).toContainText(secret);
        // Nothing reached the model while the question is open.
        expect(server.requests('ollama.chat')).toHaveLength(1);
        await dialog.getByRole('button', { name: allow ? 'Permitir' : 'Cancelar' }).click();
        await expect(dialog).toHaveCount(0);
        await expect(chatBox(page)).toContainText('Entendido.');

        const [result] = toolResults(server);
        if (allow) expect(result).toContain('contenido-privado-7731');
        else expect(result).not.toContain('contenido-privado-7731');
      } finally {
        rmSync(outside, { recursive: true, force: true });
      }
    });
  }

  test('a model that never stops calling tools is cut off after 10 turns, or 50 in continuous mode', async ({ page }) => {
    const input = chatBox(page).getByRole('textbox');
    const supreme = chatBox(page).getByRole('button', { name: /Modo Supremo/ });
    for (const [continuous, limit] of [
      [false, 10],
      [true, 50],
    ] as const) {
      server.reset().setModels('ollama', ['llama3:latest']);
      server.script('ollama.chat', { toolCalls: [{ name: 'list_directory', arguments: { path: ws.project } }], repeat: true });
      if (continuous) await supreme.click();
      await expect(supreme).toHaveText(continuous ? '⚡ Modo Supremo ON' : '⚡ Modo Supremo OFF');
      await sendWithTools(page, 'explora sin parar');
      await expect.poll(() => server.requests('ollama.chat').length, { timeout: 30_000 }).toBeGreaterThanOrEqual(limit);
      await expect(input).toBeEnabled(); // the request ended by itself
      await expect(page.getByTestId('chat-thinking')).toHaveCount(0);
      expect(server.requests('ollama.chat')).toHaveLength(limit);
      // The last turn's listing went into the conversation but no further turn asked about it.
      expect(toolResults(server)).toHaveLength(limit - 1);
    }
  });
});
