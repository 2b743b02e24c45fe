import { readFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from '@playwright/test';
import type { ModelServer } from '../fixtures/model-server/server.mjs';
import { chatBox, pointEndpointsAt, startModelServer, typeAndSend, useModelServer, writeAiRecord } from './support/assistant';
import type { Companion } from './support/companion';
import { expect, newEmail, test } from './support/fixtures';
import { openSignedIn, signedUpUser, startWorkspaceHost, type Workspace } from './support/workspace';

// A 1×1 PNG: the picture an image model answers with, carried in the address itself.
const PICTURE = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP438AAAAQBAYDFKhhdAAAAAElFTkSuQmCC';

test.describe('assistant chat session', () => {
  let ws: Workspace;
  let server: ModelServer;

  test.beforeAll(async ({ companion, ceo }) => {
    void ceo; // the first account is the CEO; ours must be plain users
    server = await startModelServer();
    ws = await startWorkspaceHost(companion);
  });
  test.afterAll(async () => {
    await ws?.close();
    await server?.close();
  });
  test.beforeEach(() => {
    server.reset().setModels('ollama', ['llama3:latest']);
    useModelServer(ws, server);
  });

  const messages = (page: Page) => chatBox(page).locator('[data-role]');
  const newUser = (companion: Companion) => signedUpUser(companion, newEmail('sesion'), 'Sesion2024ok');

  const greetings = [
    {
      configured: 'llama3:latest',
      ready: '✅ ¡Listo para usar! Conectado con Ollama (Local).',
      active: 'llama3:latest',
      listedAtScan: ['llama3:latest'],
      short: '✅ ¡Conectado! Ollama (Local) está corriendo.',
    },
    {
      // A model the server lacks is replaced by one it serves, and the record is saved.
      configured: 'mistral:7b',
      ready: '✅ ¡Listo para usar! Detectado Ollama corriendo localmente.',
      active: 'llama3:latest',
      listedAtScan: ['qwen2.5:7b'],
      short: '✅ ¡Detectado! Ollama corriendo. Modelo activo: qwen2.5:7b',
    },
  ];
  for (const g of greetings) {
    test(`the first check replaces the placeholder with the greeting, a scan adds one line (${g.configured})`, async ({ page, companion }) => {
      useModelServer(ws, server, g.configured);
      server.script('ollama.tags', { models: ['llama3:latest'], delayMs: 1500 }, { models: g.listedAtScan });
      await openSignedIn(page, ws, await newUser(companion));
      // The check's answer is held back, so the placeholder shows first.
      await expect(messages(page)).toHaveCount(1);
      await expect(messages(page)).toContainText('tu asistente inteligente de élite para todo propósito.');
      await expect(messages(page)).toContainText('Estoy conectándome a tus motores de inteligencia artificial...');

      await expect(messages(page).first()).not.toContainText('conectándome');
      await expect(messages(page)).toHaveCount(1);
      const greeting = messages(page).first();
      await expect(greeting).toContainText('👋 ¡Hola! Te doy la bienvenida a KELT AI, la plataforma de inteligencia artificial multipropósito definitiva.');
      await expect(greeting).toContainText(g.ready);
      await expect(greeting).toContainText(`Modelo activo: ${g.active}`);
      await expect(greeting.locator('li')).toHaveCount(6); // the active model and the five abilities
      await expect(greeting).toContainText('¿En qué gran proyecto u objetivo trabajaremos hoy?');
      await expect(greeting).not.toContainText('conectándome');
      const saved = JSON.parse(readFileSync(path.join(ws.home, '.quillfencode/ai_config.json'), 'utf8')) as { model: string };
      expect(saved.model).toBe(g.active);

      await chatBox(page).getByRole('button', { name: /Escanear modelo/ }).click();
      await expect(messages(page)).toHaveCount(2);
      await expect(messages(page).nth(1).locator('.kc-bubble')).toHaveText(g.short);
      await expect(greeting).toContainText(g.ready); // the greeting stays
    });
  }

  test('a chat is stored, renamed, reopened and archived from the history; "Nuevo" starts an empty one', async ({ page, companion }) => {
    const token = await newUser(companion);
    const stored = async () =>
      (await (await fetch(`${companion.url}/api/chats`, { headers: { Authorization: `Bearer ${token}` } })).json()) as { title: string }[];
    server.script('ollama.chat', { content: 'Respuesta guardada.' });
    await openSignedIn(page, ws, token);
    await expect(chatBox(page)).toContainText('Conectado con Ollama (Local)');
    await page.getByRole('button', { name: /Desarrollo/ }).click();
    await page.getByRole('button', { name: /^\s*Workspace/ }).click();
    const history = page.getByRole('navigation', { name: 'Timeline Neural' });
    const historyButton = page.getByRole('button', { name: 'Historial Neural' });
    const entry = history.locator('li');

    await historyButton.click();
    await expect(history).toContainText('No hay hilos activos.');
    await historyButton.click();
    await typeAndSend(page, 'recuerda el hilo azul');
    await expect(chatBox(page)).toContainText('Respuesta guardada.');
    await expect.poll(stored).toEqual([expect.objectContaining({ title: 'recuerda el hilo azul' })]);

    await historyButton.click();
    await expect(entry).toHaveCount(1);
    await expect(entry).toHaveClass(/kc-current/);
    page.once('dialog', (dialog) => {
      expect([dialog.message(), dialog.defaultValue()]).toEqual(['Renombrar Hilo Neural:', 'recuerda el hilo azul']);
      void dialog.accept('Hilo azul');
    });
    await entry.locator('.kc-history-title').dblclick();
    await expect(entry).toContainText('Hilo azul'); // renamed in place, the panel still open
    await expect.poll(stored).toEqual([expect.objectContaining({ title: 'Hilo azul' })]);

    await page.getByRole('button', { name: /Nuevo/ }).click();
    await expect(messages(page)).toHaveCount(0);
    await expect(entry).not.toHaveClass(/kc-current/);
    await entry.getByRole('button', { name: /Hilo azul/ }).click();
    await expect(history).toHaveCount(0); // opening closes the panel
    await expect(chatBox(page).locator('[data-role="user"] .kc-bubble')).toHaveText(['recuerda el hilo azul']);
    await expect(chatBox(page).locator('[data-role="ai"]').last()).toContainText('Respuesta guardada.');

    await historyButton.click();
    page.once('dialog', (dialog) => {
      expect(dialog.message()).toBe('¿Archivar este Hilo Neural?');
      void dialog.accept();
    });
    await entry.getByRole('button', { name: 'Archivar' }).click();
    await expect(history).toContainText('No hay hilos activos.');
    await expect(messages(page)).toHaveCount(0); // it was the open chat
    await expect.poll(stored).toEqual([]);
  });

  test('"/ppt" downloads the deck built by the companion; "/imagen" shows the generated picture', async ({ page, companion }) => {
    // An OpenAI record: pictures always come from OpenAI's image service, with the active key.
    writeAiRecord(ws, { provider: 'openai', name: 'OpenAI', baseUrl: server.url, model: 'gpt-4o', apiKey: 'sk-imagen-prueba' });
    server.setModels('ollama', []);
    server.script('openai.chat', {
      content: '```json\n{"title": "Ventas 2025", "slides": [{"title": "Resumen", "bullets": ["Crecimiento del 12%"], "speakerNotes": "Cifras"}]}\n```',
    });
    server.script('openai.images', { url: PICTURE });
    await pointEndpointsAt(page, server, ['openai']);
    await openSignedIn(page, ws, await newUser(companion));
    await expect(chatBox(page)).toContainText('Conectado con OpenAI');

    const download = page.waitForEvent('download');
    await typeAndSend(page, '/ppt Ventas 2025');
    const deck = await download;
    expect(deck.suggestedFilename()).toBe('ventas_2025.pptx');
    expect(readFileSync(await deck.path()).subarray(0, 2).toString('latin1')).toBe('PK');
    await expect(chatBox(page)).toContainText('🧠 PPT-Vision: Generando estructura y diapositivas para "Ventas 2025"...');
    await expect(chatBox(page)).toContainText('✅ Presentación PPTX generada y descargada exitosamente: Ventas 2025');
    const [asked] = server.requests('openai.chat');
    expect(asked.body.messages[0].content).toContain('Crea una presentación sobre: "Ventas 2025".');
    expect(asked.body.response_format).toEqual({ type: 'json_object' });

    await typeAndSend(page, '/imagen un gato');
    const picture = chatBox(page).locator('[data-role="ai"] img');
    await expect(picture).toHaveAttribute('src', PICTURE);
    await expect(picture).toHaveAttribute('alt', 'Generated Image');
    await expect(chatBox(page)).toContainText('📥 Descargar Imagen');
    const [drawn] = server.requests('openai.images');
    expect(drawn.body).toMatchObject({ model: 'dall-e-3', prompt: 'un gato' });
    expect(drawn.headers.authorization).toBe('Bearer sk-imagen-prueba');
    // Commands never reach the agent loop.
    expect(server.requests('openai.chat')).toHaveLength(1);
  });
});
