// Code Health and the Error Shield against the real served host and the scripted model server.
import type { Page } from '@playwright/test';
import type { ModelServer, ReceivedRequest } from '../fixtures/model-server/server.mjs';
import { startModelServer, useModelServer } from './support/assistant';
import { expect, keepScreenshot, newEmail, test } from './support/fixtures';
import { explorerRow, openSignedIn, PROJECT_FILES, signedUpUser, startWorkspaceHost, type Workspace } from './support/workspace';

const CART = 'src/cart.js';
const FILES = {
  ...PROJECT_FILES,
  [CART]: 'export function total(items) {\n  let sum;\n  for (const item of items) sum += item.price;\n  return sum;\n}\n',
};

const REVIEW = {
  score: 64,
  issues: [
    { severity: 'critical', line: 2, message: 'sum empieza sin valor y el total da NaN', fix: 'Inicializa sum en 0' },
    { severity: 'info', line: null, message: 'Falta documentar la función' },
  ],
};

const userText = (request: ReceivedRequest): string =>
  ((request.body?.messages ?? []) as { role: string; content: string }[]).filter((m) => m.role === 'user').at(-1)?.content ?? '';
const toolNames = (request: ReceivedRequest): string[] =>
  ((request.body?.tools ?? []) as { function: { name: string } }[]).map((t) => t.function.name);
// Inline completion also asks /api/generate; only the shield's requests carry its prompt.
const shieldRequests = (server: ModelServer) =>
  server.requests('ollama.generate').filter((r) => String(r.body?.prompt).startsWith('Analiza este código buscando SOLO'));

test.describe('code health', () => {
  let ws: Workspace;
  let server: ModelServer;
  let token: string;

  test.beforeAll(async ({ companion, ceo }) => {
    void ceo;
    server = await startModelServer();
    ws = await startWorkspaceHost(companion, FILES);
    useModelServer(ws, server);
    token = await signedUpUser(companion, newEmail('health'), 'Salud2024');
  });
  test.afterAll(async () => {
    await ws?.close();
    await server?.close();
  });
  test.beforeEach(() => {
    server.reset().setModels('ollama', ['llama3:latest']);
  });

  async function openCart(page: Page) {
    await openSignedIn(page, ws, token);
    await page.getByRole('button', { name: /Desarrollo/ }).click();
    await page.getByRole('button', { name: /^\s*Workspace/ }).click();
    await explorerRow(page, ws.file('src')).click();
    await explorerRow(page, ws.file(CART)).click();
    await expect(page.locator('.cm-content')).toContainText('let sum;');
  }

  test('a review shows the score band and the issues; Auto-fix asks the chat agent for the change', async ({ page }) => {
    await openCart(page);
    await page.getByRole('tab', { name: 'Code Health' }).click();
    const panel = page.getByTestId('code-health');
    await expect(panel).toContainText('Haz clic en "Analizar" para');

    server.script('ollama.chat', { delayMs: 400, content: `Revisión:\n\`\`\`json\n${JSON.stringify(REVIEW)}\n\`\`\`` });
    await panel.getByRole('button', { name: '🔍 Analizar' }).click();
    await expect(panel.getByRole('button', { name: 'Analizando...' })).toBeDisabled();
    await expect(panel.getByLabel('Puntuación de salud')).toHaveText(/^64\s*Mejorable$/);
    await expect(panel).toContainText('cart.js');
    const cards = panel.getByRole('listitem');
    await expect(cards).toHaveText(['🔴Línea 2 · sum empieza sin valor y el total da NaN💡 Inicializa sum en 0Auto-fix', '🔵Falta documentar la función']);

    const [review] = server.requests('ollama.chat');
    expect(review.body.stream).toBe(false);
    expect(userText(review)).toContain(`Archivo: cart.js\nCódigo:\n\`\`\`\n${FILES[CART]}\n\`\`\``);
    await keepScreenshot(page, 'code-health-score');

    server.script('ollama.chat', { content: 'Inicializo sum en 0.' });
    await cards.first().getByRole('button', { name: 'Auto-fix' }).click();
    await expect(page.getByTestId('chat-box')).toContainText('Inicializo sum en 0.');
    const fix = server.requests('ollama.chat').at(-1)!;
    expect(userText(fix)).toBe(`Por favor arregla esto en el archivo ${ws.file(CART)}:\nsum empieza sin valor y el total da NaN`);
    expect(toolNames(fix)).toContain('replace_in_file');
    const layout = await page.evaluate(() => JSON.parse(localStorage.getItem('kelt_layout') ?? '{}'));
    expect(layout.sidebarWidth).toBe(400);
  });

  test('a save with a flaw shows the Error Shield banner; a clean answer shows none', async ({ page }) => {
    await openCart(page);
    const banner = page.getByTestId('error-shield');

    server.script('ollama.generate', { content: '[]' });
    await page.getByTestId('status-bar').click();
    await page.keyboard.press('Control+s');
    await expect.poll(() => shieldRequests(server).filter((r) => r.answeredAt !== undefined).length).toBe(1);
    expect(shieldRequests(server)[0].body.prompt).toContain(`Archivo: cart.js\n\`\`\`\n${FILES[CART]}\n\`\`\``);
    await page.waitForTimeout(500);
    await expect(banner).toHaveCount(0);

    server.script('ollama.generate', {
      content: 'Encontré esto: [{"severity":"critical","message":"sum se usa sin inicializar"},{"severity":"warning","message":"items puede ser null"}]',
    });
    await page.keyboard.press('Control+s');
    await expect(banner).toBeVisible();
    await expect(banner).toHaveText('🛡️ Error Shield Detectó Problemas✕• sum se usa sin inicializar• items puede ser null');
    await expect(banner).toHaveCSS('border-top-color', 'rgb(255, 95, 87)');
    await keepScreenshot(page, 'error-shield-banner');
    await banner.getByRole('button', { name: 'Cerrar' }).click();
    await expect(banner).toHaveCount(0);
  });
});
