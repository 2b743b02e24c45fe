import { existsSync, readFileSync } from 'node:fs';
import type { Page } from '@playwright/test';
import type { ModelServer } from '../fixtures/model-server/server.mjs';
import { chatBox, chatInput, sendWithTools, startModelServer, toolResults, useModelServer } from './support/assistant';
import { expect, keepScreenshot, newEmail, test } from './support/fixtures';
import { openSignedIn, signedUpUser, startWorkspaceHost, type Workspace } from './support/workspace';

test.describe('assistant chat', () => {
  let ws: Workspace;
  let server: ModelServer;
  let token: string;
  const user = { email: newEmail('chat'), password: 'Asistente2024' };

  test.beforeAll(async ({ companion, ceo }) => {
    void ceo; // the first account is the CEO; ours must be a plain user
    server = await startModelServer();
    ws = await startWorkspaceHost(companion);
    useModelServer(ws, server);
    token = await signedUpUser(companion, user.email, user.password);
  });
  test.afterAll(async () => {
    await ws?.close();
    await server?.close();
  });
  test.beforeEach(() => {
    server.reset().setModels('ollama', ['llama3:latest']);
  });

  const chat = chatBox;
  const input = chatInput;

  async function openChat(page: Page, as = token) {
    await openSignedIn(page, ws, as);
    // The connection check against the scripted server replaced the placeholder.
    await expect(chat(page)).toContainText('Conectado con Ollama (Local)');
  }

  test('an agent request searches, reads and proposes a change that Enter accepts on disk', async ({ page }) => {
    const util = ws.file('src/util.ts');
    server.script(
      'ollama.chat',
      { thinking: ['Busco ', 'la función'], toolCalls: [{ name: 'search_in_project', arguments: { path: ws.project, query: 'suma' } }] },
      { toolCalls: [{ name: 'read_file', arguments: { path: util } }] },
      { toolCalls: [{ name: 'replace_in_file', arguments: { path: util, target: 'a + b', replacement: 'Number(a) + Number(b)' } }] },
      { content: ['Listo: ahora **suma** convierte ', 'sus argumentos.\n\n```ts\nsuma(1, 2);\n```'] },
    );
    await openChat(page);
    // The code layout: the chat in the sidebar beside the editor that shows the review.
    await page.getByRole('button', { name: /Desarrollo/ }).click();
    await page.getByRole('button', { name: /^\s*Workspace/ }).click();
    await expect(page.getByTestId('right-sidebar')).toContainText('Agente IA');
    await sendWithTools(page, 'Haz que suma convierta sus argumentos');

    await expect(chat(page)).toContainText('Listo: ahora suma convierte sus argumentos.');
    const tools = chat(page).locator('[data-role="tool"]');
    await expect(tools.filter({ hasText: '🛠️ Ejecutando herramienta:' })).toHaveCount(3);
    await expect(tools.locator('.kc-tool-badge')).toHaveText(['search_in_project', 'read_file', 'replace_in_file']);
    await expect(chat(page).getByText('🧠 Razonamiento (16 caracteres)')).toBeVisible();
    await expect(chat(page).getByText(`⚡ Swarm: Respondido por llama3:latest`).first()).toBeVisible();
    // What each tool gave back went to the model: the search hit and the file's text.
    const results = toolResults(server);
    expect(results[0]).toContain('util.ts');
    expect(results[1]).toContain('export const suma');

    await expect(page.getByTestId('review-bar')).toBeVisible();
    await keepScreenshot(page, 'assistant-chat-review');
    await page.getByTestId('status-bar').click();
    await page.keyboard.press('Enter');
    await expect(page.getByTestId('review-bar')).toHaveCount(0);
    expect(readFileSync(util, 'utf8')).toBe('export const suma = (a: number, b: number) => Number(a) + Number(b);\n');
  });

  for (const approve of [true, false]) {
    test(`a shell command runs only after approval (${approve ? 'approved' : 'declined'})`, async ({ page }) => {
      const marker = ws.file(`ran-${approve}.txt`);
      server.script(
        'ollama.chat',
        { toolCalls: [{ name: 'run_command', arguments: { command: `echo salida-$((6*7)) && touch ${marker}` } }] },
        { content: 'Hecho.' },
      );
      await openChat(page);
      await sendWithTools(page, 'Ejecuta el comando');

      const dialog = page.getByRole('alertdialog');
      await expect(dialog).toContainText('echo salida-$((6*7))');
      await expect(dialog).toContainText(ws.project); // the folder it runs in
      await expect(dialog.getByRole('button', { name: 'Cancelar' })).toBeFocused();
      if (approve) await dialog.getByRole('button', { name: 'Ejecutar' }).click();
      else await page.keyboard.press('Escape');
      await expect(dialog).toHaveCount(0);
      await expect(chat(page)).toContainText('Hecho.');

      const [result] = toolResults(server);
      expect(existsSync(marker)).toBe(approve);
      if (approve) expect(result).toContain('salida-42');
      else expect(result).not.toContain('salida-42');
    });
  }

  test("a model the local server lacks is answered by the companion's own provider", async ({ page, companion, ceo }) => {
    const login = await fetch(`${companion.url}/api/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(ceo),
    });
    const { token: ceoToken } = (await login.json()) as { token: string };
    const settings = (defaultProvider: object) =>
      fetch(`${companion.url}/api/ceo-settings`, {
        method: 'PUT',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${ceoToken}` },
        body: JSON.stringify({ defaultProvider }),
      });
    // The administrator's provider is the scripted server too, under another model.
    expect((await settings({ provider: 'ollama', baseUrl: server.url, model: 'qwen2.5:7b' })).status).toBe(200);
    try {
      server.script('ollama.chat', { status: 404, error: "model 'llama3:latest' not found" }, { content: 'Respuesta del servicio.' });
      await openChat(page);
      await input(page).fill('hola');
      await input(page).press('Enter');
      await expect(chat(page)).toContainText('⚡ Ollama no disponible (modelo: llama3:latest). Usando proveedor del backend...');
      await expect(chat(page)).toContainText('Respuesta del servicio.');
      const asked = server.requests('ollama.chat').map((r) => (r.body as { model?: string }).model);
      expect(asked).toEqual(['llama3:latest', 'qwen2.5:7b']);
    } finally {
      await settings({ provider: 'ollama', baseUrl: 'http://127.0.0.1:11434', model: 'llama3' });
    }
  });

  test('markup in an answer stays text and runs nothing', async ({ page }) => {
    server.script('ollama.chat', {
      content: 'Mira: <script>window.__pwned = 1</script> y <img src=x onerror="window.__pwned = 2"> fin',
    });
    await openChat(page);
    await input(page).fill('hola');
    await input(page).press('Enter');
    await expect(chat(page)).toContainText('fin');
    await expect(chat(page)).toContainText('<script>');
    expect(await page.evaluate(() => (window as { __pwned?: number }).__pwned)).toBeUndefined();
    await expect(chat(page).locator('script, img[onerror]')).toHaveCount(0);
  });

  test('a file attached with @ reaches the model with its content', async ({ page }) => {
    server.script('ollama.chat', { content: 'Visto.' });
    await openChat(page);
    await input(page).fill('explica @UTI');
    await expect(chat(page).getByRole('listbox').getByRole('option')).toHaveText([`📄 ${ws.file('src/util.ts')}`]);
    await input(page).press('Enter'); // takes the file, does not send
    await expect(input(page)).toHaveValue('explica');
    await expect(chat(page).getByText('@util.ts')).toBeVisible();
    await input(page).press('Enter');
    await expect(chat(page)).toContainText('Visto.');
    await expect(chat(page).getByText('@util.ts')).toHaveCount(0); // attachments last one request
    const sent = server.requests('ollama.chat')[0].body.messages.at(-1).content as string;
    expect(sent).toContain(`### Archivo: ${ws.file('src/util.ts')}\n\`\`\`\nexport const suma`);
    expect(sent.endsWith('\nexplica')).toBe(true);
  });

  test('an answer with an HTML block opens it in the preview pane when the request ends', async ({ page }) => {
    server.script('ollama.chat', { content: 'Tu página:\n\n```HTML\n<h1 id="vista">Vista previa</h1>\n```' });
    await openChat(page);
    await page.getByRole('button', { name: /Desarrollo/ }).click();
    await page.getByRole('button', { name: /^\s*Workspace/ }).click();
    await input(page).fill('hazme una página');
    await input(page).press('Enter');
    await expect(chat(page).getByRole('button', { name: '👁️ Ver en Pantalla' })).toBeVisible();
    await expect(page.getByText('Código HTML Generado')).toBeVisible();
    await expect(page.frameLocator('iframe').first().locator('#vista')).toHaveText('Vista previa');
  });

  test('each finished request stores the whole conversation in the companion', async ({ page, companion }) => {
    server.script('ollama.chat', { content: 'Primera respuesta.' }, { content: 'Segunda respuesta.' });
    const own = await signedUpUser(companion, newEmail('hilo'), 'Hilo2024ok'); // no chats of other tests
    await openChat(page, own);
    // The input takes a new question only once the answer before it has finished.
    for (const [question, answer] of [['uno', 'Primera respuesta.'], ['dos', 'Segunda respuesta.']]) {
      await input(page).fill(question);
      await input(page).press('Enter');
      await expect(chat(page)).toContainText(answer);
      await expect(chat(page).getByRole('button', { name: /Detener/ })).toHaveCount(0);
    }
    await keepScreenshot(page, 'assistant-chat-page');
    const get = async (path: string) =>
      (await fetch(companion.url + path, { headers: { Authorization: `Bearer ${own}` } })).json();
    await expect
      .poll(async () => {
        const chats = (await get('/api/chats')) as { _id: string }[];
        if (chats.length !== 1) return chats.length;
        const stored = (await get(`/api/chats/${chats[0]._id}`)) as { messages?: { role: string; text: string }[] };
        return (stored.messages ?? []).filter((m) => m.role === 'user').map((m) => m.text);
      })
      .toEqual(['uno', 'dos']);
  });

  test('Shift+Enter starts a new line; stop ends a stalled answer and keeps what arrived', async ({ page }) => {
    server.script('ollama.chat', { delayMs: 20_000, content: 'nunca' }, { content: ['Empiezo', ' tarde'], gapMs: 20_000 }, { content: 'Otra vez aquí.' });
    await openChat(page);
    const stop = chat(page).getByRole('button', { name: /Detener/ });

    await input(page).fill('primera');
    await input(page).press('Shift+Enter');
    await input(page).pressSequentially('línea');
    await expect(input(page)).toHaveValue('primera\nlínea');
    await input(page).press('Enter');
    await expect(chat(page).locator('[data-role="user"] .kc-bubble').last()).toHaveText('primera\nlínea');
    await expect(page.getByTestId('chat-thinking')).toBeVisible();
    // The stalled reply is the first scripted one only once the request has reached the server
    // (the project's fragments and rules are gathered before it leaves).
    await expect.poll(() => server.requests('ollama.chat').length).toBe(1);
    await stop.click();
    await expect(page.getByTestId('chat-thinking')).toHaveCount(0);
    await expect(input(page)).toBeEnabled();

    await input(page).fill('segunda');
    await input(page).press('Enter');
    await expect(chat(page)).toContainText('Empiezo');
    await stop.click();
    await expect(stop).toHaveCount(0);
    await expect(page.getByTestId('chat-thinking')).toHaveCount(0);

    await input(page).fill('tercera');
    await input(page).press('Enter');
    await expect(chat(page)).toContainText('Otra vez aquí.');
    await expect(chat(page)).toContainText('Empiezo'); // what arrived before the stop stays
    await expect(chat(page)).not.toContainText('Empiezo tarde');
  });
});
