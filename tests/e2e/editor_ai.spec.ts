import { readFileSync } from 'node:fs';
import type { Page } from '@playwright/test';
import type { ModelServer } from '../fixtures/model-server/server.mjs';
import { startModelServer, writeAiRecord } from './support/assistant';
import { expect, keepScreenshot, newEmail, test } from './support/fixtures';
import { explorerRow, openSignedIn, signedUpUser, startWorkspaceHost, tab, type Workspace } from './support/workspace';

const FILES = {
  'src/calc.ts': 'export function total(items: number[]) {\n  let sum = 0;\n  \n}\n',
  'src/names.ts': 'export function greet(name) {\n  var message = "hola " + name;\n  return message;\n}\n',
};

test.describe('editor AI', () => {
  let ws: Workspace;
  let server: ModelServer;
  let token: string;

  test.beforeAll(async ({ companion, ceo }) => {
    void ceo;
    server = await startModelServer();
    ws = await startWorkspaceHost(companion, FILES);
    token = await signedUpUser(companion, newEmail('editor-ai'), 'EditorIA2024');
  });
  test.afterAll(async () => {
    await ws?.close();
    await server?.close();
  });

  const ghost = (page: Page) => page.locator('.cm-ghost-suggestion');
  const completions = () => server.requests('ollama.generate').filter((r) => (r.body as { options?: { num_predict?: number } }).options?.num_predict === 60);

  async function openFile(page: Page, model: string, relative: string) {
    server.reset().setModels('ollama', [model]);
    writeAiRecord(ws, { provider: 'ollama', name: 'Ollama (Local)', baseUrl: server.url, model, apiKey: '' });
    await openSignedIn(page, ws, token);
    // The connection check lists the model: Shadowpen is on.
    await expect(page.getByTestId('chat-box')).toContainText('Conectado con Ollama (Local)');
    await page.getByRole('button', { name: /Desarrollo/ }).click();
    await page.getByRole('button', { name: /^\s*Workspace/ }).click();
    await explorerRow(page, ws.file('src')).click();
    await explorerRow(page, ws.file(relative)).click();
    await expect(tab(page, ws.file(relative))).toBeVisible();
  }

  async function typeOnLine(page: Page, line: number, text: string) {
    await page.locator('.cm-line').nth(line - 1).click();
    await page.keyboard.press('End');
    await page.keyboard.type(text);
  }

  for (const [model, fills] of [
    ['qwen2.5-coder:7b', true],
    ['llama3:latest', false],
  ] as const) {
    test(`a ghost suggestion appears, typing it through asks nothing more and Tab takes it (${model})`, async ({ page }) => {
      await openFile(page, model, 'src/calc.ts');
      server.script('ollama.generate', { content: 'turn sum;' });
      await typeOnLine(page, 3, 're');
      await expect(ghost(page)).toHaveText('turn sum;');
      expect(completions()).toHaveLength(1);
      const body = completions()[0].body as { prompt: string; suffix?: string };
      if (fills) {
        // Infill models get both sides of the cursor; the server applies the model's template.
        expect(body.prompt).toBe('export function total(items: number[]) {\n  let sum = 0;\n  re');
        expect(body.suffix).toBe('\n}\n');
      } else {
        expect(body.suffix).toBeUndefined();
        expect(body.prompt).toBe('<|fim_prefix|>export function total(items: number[]) {\n  let sum = 0;\n  re<|fim_suffix|>}\n<|fim_middle|>');
      }

      await page.keyboard.type('tu');
      await expect(ghost(page)).toHaveText('rn sum;');
      await keepScreenshot(page, `shadowpen-ghost-${fills ? 'fim' : 'plain'}`);
      await page.keyboard.press('Tab');
      await expect(ghost(page)).toHaveCount(0);
      await expect(page.locator('.cm-line').nth(2)).toHaveText('  return sum;');
      await page.waitForTimeout(500); // a request would have gone out by now
      expect(completions()).toHaveLength(1);
    });
  }

  test('hovering a word explains it after a rest; leaving it earlier asks nothing', async ({ page }) => {
    await openFile(page, 'llama3:latest', 'src/names.ts');
    server.script('ollama.generate', { content: 'Devuelve el saludo construido.' });
    const word = page.locator('.cm-line').nth(2).getByText('message');
    const box = (await word.boundingBox())!;
    await page.mouse.move(box.x + 5, box.y + 5);
    await page.waitForTimeout(500);
    await page.mouse.move(box.x + 5, box.y + 200); // off the text before 900 ms
    await page.waitForTimeout(1200);
    await expect(page.getByTestId('hover-tip')).toHaveCount(0);

    await page.mouse.move(box.x + 5, box.y + 5);
    await expect(page.getByTestId('hover-tip')).toContainText('Devuelve el saludo construido.');
    await expect(page.getByTestId('hover-tip')).toContainText('message');
    const asked = server.requests('ollama.generate').map((r) => (r.body as { prompt: string }).prompt).filter((p) => p.startsWith('Explica'));
    expect(asked).toEqual(['Explica en 1-2 oraciones concisas y técnicas qué hace "message" en el contexto de programación. Responde en español. Solo el concepto, sin introducción.']);
  });

  test('Cmd+K rewrites the selection into a diff and Enter writes it', async ({ page }) => {
    await openFile(page, 'llama3:latest', 'src/names.ts');
    server.script('ollama.chat', { content: ['const message', ' = `hola ${name}`;'] });
    const line = page.locator('.cm-line').nth(1);
    await line.click();
    await page.keyboard.press('Home'); // after the indentation
    await page.keyboard.press('Shift+End');
    await page.keyboard.press('Control+k');
    const box = page.getByTestId('edit-box');
    await expect(box).toContainText('⚡ EDITAR SELECCIÓN (Cmd + K)');
    await expect(box).toContainText('1 líneas');
    await expect(box.getByRole('button', { name: 'Enviar' })).toBeDisabled();
    await page.keyboard.type('usa const y una plantilla');
    await page.keyboard.press('Enter');
    await expect(box).toHaveCount(0);
    await expect(page.getByTestId('review-bar')).toBeVisible();
    await keepScreenshot(page, 'edit-selection-review');
    const user = (server.requests('ollama.chat')[0].body as { messages: { role: string; content: string }[] }).messages[1].content;
    expect(user).toBe('Código Original:\nvar message = "hola " + name;\n\nInstrucción:\nusa const y una plantilla\n\nCódigo Modificado:');

    await page.getByTestId('status-bar').click();
    await page.keyboard.press('Enter');
    await expect(page.getByTestId('review-bar')).toHaveCount(0);
    expect(readFileSync(ws.file('src/names.ts'), 'utf8')).toBe(FILES['src/names.ts'].replace('var message = "hola " + name;', 'const message = `hola ${name}`;'));
  });
});
