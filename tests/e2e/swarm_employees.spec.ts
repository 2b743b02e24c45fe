// The war room and the autonomous employees panel against the real host, the real companion and
// the scripted model server as the companion's provider.
import { readFileSync } from 'node:fs';
import { createServer, type AddressInfo } from 'node:net';
import type { Page } from '@playwright/test';
import type { ModelServer } from '../fixtures/model-server/server.mjs';
import { CHAT_MODEL, startModelServer } from './support/assistant';
import type { Companion } from './support/companion';
import { expect, keepScreenshot, newEmail, test } from './support/fixtures';
import { explorerRow, openSignedIn, PROJECT_FILES, signedUpUser, startWorkspaceHost, tab, tokenFor, typeInEditor, type Workspace } from './support/workspace';

/** A loopback port nothing listens on (and that browsers do not refuse as unsafe). */
async function closedPort(): Promise<number> {
  const probe = createServer();
  await new Promise<void>((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address() as AddressInfo;
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

const CODE = 'export const doble = (n: number) => n * 2;';

async function setDefaultProvider(companion: Companion, ceoToken: string, defaultProvider: object) {
  const res = await fetch(`${companion.url}/api/ceo-settings`, {
    method: 'PUT',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${ceoToken}` },
    body: JSON.stringify({ defaultProvider }),
  });
  expect(res.status).toBe(200);
}

async function openMode(page: Page, entry: RegExp) {
  const back = page.getByRole('button', { name: 'Volver a Categorías' });
  if (await back.isVisible()) await back.click();
  await page.getByRole('button', { name: /IA & Agentes/ }).click();
  await page.getByRole('button', { name: entry }).click();
}

const console_ = (page: Page) => page.getByTestId('swarm-console');
const entries = (page: Page) => page.getByTestId('swarm-entry');

async function launch(page: Page, personas: string[], objective: string) {
  for (const id of personas) await page.getByTestId(`persona-${id}`).click();
  await page.getByRole('textbox', { name: 'Objetivo del equipo' }).fill(objective);
  await page.getByRole('button', { name: 'Lanzar Swarm' }).click();
}

test.describe('swarm war room and autonomous employees', () => {
  let ws: Workspace;
  let server: ModelServer;
  let token: string;
  let ceoToken: string;

  test.beforeAll(async ({ companion, ceo }) => {
    server = await startModelServer();
    ws = await startWorkspaceHost(companion);
    token = await signedUpUser(companion, newEmail('enjambre'), 'Enjambre2024ok');
    ceoToken = await tokenFor(companion, ceo.email, ceo.password);
  });
  test.afterAll(async ({ companion }) => {
    await setDefaultProvider(companion, ceoToken, { provider: 'ollama', baseUrl: 'http://127.0.0.1:11434', model: 'llama3' }).catch(() => {});
    await ws?.close();
    await server?.close();
  });
  test.beforeEach(async ({ companion }) => {
    server.reset();
    await setDefaultProvider(companion, ceoToken, { provider: 'ollama', baseUrl: server.url, model: CHAT_MODEL });
  });

  test('three personas run an objective: the streamed log in colours, then the done state', async ({ page }) => {
    server.script(
      'ollama.chat',
      { content: 'sin plan' },
      { content: 'Diseño listo.' },
      { content: 'API lista.' },
      { content: 'Pruebas listas.' },
    );
    await openSignedIn(page, ws, token);
    await openMode(page, /^\s*Agentes/);
    await expect(page.getByText('Selecciona agentes del Mercado Neural para armar tu equipo.')).toBeVisible();
    await expect(page.getByRole('button', { name: 'Lanzar Swarm' })).toBeDisabled();

    // Keyboard: Space and Enter toggle the focused card.
    await page.getByTestId('persona-p2').focus();
    await page.keyboard.press('Space');
    await expect(page.getByTestId('persona-p2')).toHaveAttribute('aria-pressed', 'true');
    await expect(page.getByTestId('persona-p2')).toContainText('Activo');
    await page.keyboard.press('Enter');
    await expect(page.getByTestId('persona-p2')).toHaveAttribute('aria-pressed', 'false');

    await launch(page, ['p2', 'p3', 'p4'], 'Construye un login');
    await expect(page.getByTestId('swarm-status')).toHaveText('Esperando órdenes', { timeout: 20000 });
    await expect(entries(page).first()).toHaveText('[Sistema] 🧠 Conectando con el Enjambre Neural...');
    for (const [name, text, color] of [
      ['Diseñadora (Visionaria)', 'Diseño listo.', 'rgb(255, 126, 179)'],
      ['Comandante (Aguerrido)', 'API lista.', 'rgb(97, 218, 251)'],
      ['Guardiana (Estructurada)', 'Pruebas listas.', 'rgb(245, 166, 35)'],
    ]) {
      void text; // which agent gets which scripted answer depends on the run's order
      const line = entries(page).filter({ hasText: `[${name}]` });
      await expect(line).toHaveCount(1);
      await expect(line.locator('.sw-console__agent')).toHaveCSS('color', color);
    }
    await expect(console_(page)).toContainText('Diseño listo.');
    await expect(console_(page)).toContainText('Pruebas listas.');
    // Three orbit nodes at 0°, 120° and 240° around the orchestrator.
    const at = async (id: string) => [await page.getByTestId(`orbit-${id}`).getAttribute('data-x'), await page.getByTestId(`orbit-${id}`).getAttribute('data-y')];
    expect(await at('p2')).toEqual(['120.0', '0.0']);
    expect(await at('p3')).toEqual(['-60.0', '103.9']);
    expect(await at('p4')).toEqual(['-60.0', '-103.9']);
    const asked = server.requests('ollama.chat').map((r) => JSON.stringify(r.body));
    expect(asked).toHaveLength(4);
    expect(asked.slice(1).every((b) => b.includes('Construye un login'))).toBe(true);
    await keepScreenshot(page, 'swarm-wide');
    await page.setViewportSize({ width: 420, height: 860 });
    await keepScreenshot(page, 'swarm-narrow');
  });

  for (const [name, provider, texts] of [
    [
      'no provider',
      { provider: 'openai', model: 'gpt-4o' },
      ['⚠️ Sin proveedor IA configurado. Activando motor local (Ollama)...', '📖 Si el problema persiste, ve a: Centro CEO → Proveedores IA → Conecta tu API Key.'],
    ],
    ['Ollama down', { provider: 'ollama', baseUrl: 'http://127.0.0.1:9', model: 'llama3' }, ['🤖 Ollama no responde. Verifica que esté corriendo: abre Terminal y escribe "ollama serve"']],
  ] as const) {
    test(`a run that fails for ${name} says what to do`, async ({ page, companion }) => {
      await setDefaultProvider(companion, ceoToken, provider);
      await openSignedIn(page, ws, token);
      await openMode(page, /^\s*Agentes/);
      await launch(page, ['p1', 'p10'], 'Arregla el bug');
      await expect(page.getByTestId('swarm-status')).toHaveText('Esperando órdenes', { timeout: 20000 });
      for (const text of texts) await expect(entries(page).filter({ hasText: text })).toHaveCount(1);
      await expect(page.getByRole('button', { name: 'Lanzar Swarm' })).toBeEnabled();
    });
  }

  test('an unreachable companion is named as such', async ({ page }) => {
    const offline = await startWorkspaceHost({ url: `http://127.0.0.1:${await closedPort()}` } as Companion);
    try {
      await openSignedIn(page, offline, token);
      await openMode(page, /^\s*Agentes/);
      await launch(page, ['p1'], 'Hola');
      await expect(entries(page).last()).toHaveText('[Sistema] 📡 No se pudo conectar al servidor backend. ¿Está corriendo en el puerto 3001?');
      await expect(page.getByTestId('swarm-status')).toHaveText('Esperando órdenes');
    } finally {
      await offline.close();
    }
  });

  test('copied code waits as a review: a reject keeps the unsaved edits, Enter accepts', async ({ page }) => {
    const target = ws.file('src/util.ts');
    const answer = { content: `Aquí va:\n\`\`\`ts\n${CODE}\n\`\`\`\nListo.` };
    server.script('ollama.chat', answer, answer);
    await openSignedIn(page, ws, token);
    await page.getByRole('button', { name: /Desarrollo/ }).click();
    await page.getByRole('button', { name: /^\s*Workspace/ }).click();
    await explorerRow(page, ws.file('src')).click();
    await explorerRow(page, target).click();
    await typeInEditor(page, '// sin guardar');

    await openMode(page, /^\s*Agentes/);
    await launch(page, ['p10'], 'Escribe una función doble');
    await expect(page.getByText('✨ Se generó código durante la sesión.')).toBeVisible({ timeout: 20000 });
    await page.getByRole('button', { name: 'Copiar Código al Editor' }).click();
    await expect(page.getByTestId('workspace')).toHaveAttribute('data-mode', 'code');
    await expect(page.getByTestId('review-bar')).toBeVisible();
    await expect(page.locator('.cm-content')).toContainText('n * 2');
    await page.getByTestId('review-bar').getByRole('button', { name: /Rechazar/ }).click();
    await expect(page.getByTestId('review-bar')).toHaveCount(0);
    await expect(page.locator('.cm-content')).toContainText('// sin guardar');
    expect(readFileSync(target, 'utf8')).toBe(PROJECT_FILES['src/util.ts']);

    // The war room's log lives only while its mode is shown: a second run brings the code again.
    await openMode(page, /^\s*Agentes/);
    await expect(page.getByTestId('swarm-console')).toHaveText('Terminal del enjambre...');
    await launch(page, ['p10'], 'Escribe una función doble');
    await page.getByRole('button', { name: 'Copiar Código al Editor' }).click();
    await expect(page.getByTestId('review-bar')).toBeVisible();
    await page.getByTestId('status-bar').click();
    await page.keyboard.press('Enter');
    await expect(page.getByTestId('review-bar')).toHaveCount(0);
    await expect.poll(() => readFileSync(target, 'utf8')).toBe(CODE);
  });

  test('with no file open the code goes to a named new file, accepted with the button', async ({ page }) => {
    server.script('ollama.chat', { content: `\`\`\`ts\n${CODE}\n\`\`\`` });
    await openSignedIn(page, ws, token);
    await openMode(page, /^\s*Agentes/);
    await launch(page, ['p10'], 'Escribe una función doble');
    await page.getByRole('button', { name: 'Copiar Código al Editor' }).click();
    const name = page.getByRole('textbox', { name: 'Nombre del archivo' });
    await expect(name).toBeFocused();
    await expect(name).toHaveValue('enjambre.ts');
    await name.fill('../fuera.ts');
    await name.press('Enter');
    await expect(page.getByTestId('code-banner').getByRole('alert')).toHaveText('El archivo debe quedar dentro del proyecto (sin ".." ni rutas absolutas).');
    await name.fill('src/doble.ts');
    await name.press('Enter');
    await expect(page.getByTestId('workspace')).toHaveAttribute('data-mode', 'code');
    await expect(tab(page, ws.file('src/doble.ts'))).toBeVisible();
    await page.getByTestId('review-bar').getByRole('button', { name: /Aceptar/ }).click();
    await expect(page.getByTestId('review-bar')).toHaveCount(0);
    await expect.poll(() => readFileSync(ws.file('src/doble.ts'), 'utf8')).toBe(CODE);
  });

  test('hire an employee: listed with the schedule in words and its next run; pause, resume, delete', async ({ page }) => {
    await openSignedIn(page, ws, token);
    await openMode(page, /^\s*Autónomo/);
    const panel = page.getByTestId('employees-panel');
    await expect(panel.getByText('No tienes empleados autónomos activos. Contrata a tu primer agente.')).toBeVisible();

    const newContract = panel.getByRole('button', { name: 'Nuevo Contrato' });
    await newContract.click();
    const dialog = page.getByRole('dialog', { name: 'Contratar Empleado Autónomo' });
    await expect(dialog.getByLabel('Nombre de la Tarea')).toBeFocused();
    await page.keyboard.press('Escape');
    await expect(dialog).toHaveCount(0);
    await expect(newContract).toBeFocused();

    await newContract.click();
    await dialog.getByLabel('Nombre de la Tarea').fill('Reporte de ventas');
    await dialog.getByLabel('Descripción y Prompt (Instrucciones)').fill('Resume las ventas del día.');
    await dialog.getByLabel('Especialista Neural').selectOption('Sec-Guard');
    const cron = dialog.getByLabel('Expresión Cron');
    await expect(cron).toHaveValue('0 9 * * *');
    await cron.fill('0 0 31 2 *');
    await dialog.getByRole('button', { name: 'Firmar Contrato (Crear)' }).click();
    await expect(dialog.getByRole('alert')).toHaveText('Esta expresión cron nunca se ejecutaría: ese día no existe en los meses elegidos.');
    await cron.fill('0 60 * * *');
    await dialog.getByRole('button', { name: 'Firmar Contrato (Crear)' }).click();
    await expect(dialog.getByRole('alert')).toHaveText('Valor no válido en el campo hora: "60" (admite 0-23, listas, rangos y pasos).');
    await cron.fill('30 8 * * 1-5');
    await expect(dialog).toContainText('A las 08:30, de lunes a viernes');
    // Tab from the last control comes back to the first: the focus stays in the dialog.
    await dialog.getByRole('button', { name: 'Firmar Contrato (Crear)' }).focus();
    await page.keyboard.press('Tab');
    await expect(dialog.getByLabel('Nombre de la Tarea')).toBeFocused();
    await keepScreenshot(page, 'employees-form');
    await dialog.getByRole('button', { name: 'Firmar Contrato (Crear)' }).click();
    await expect(dialog).toHaveCount(0);

    const card = page.getByTestId('task-card').filter({ hasText: 'Reporte de ventas' });
    await expect(card).toContainText('ACTIVE');
    await expect(card).toContainText('Cron: 30 8 * * 1-5');
    await expect(card.getByTestId('cron-words')).toContainText('A las 08:30, de lunes a viernes');
    await expect(card).toContainText('Agente: Sec-Guard');
    await expect(card.getByTestId('next-run')).toContainText(/Próxima ejecución: .*8:30 \(hora (del servicio|local), .+\)/);
    await keepScreenshot(page, 'employees-wide');

    await card.getByRole('button', { name: 'Pausar' }).click();
    await expect(card).toContainText('PAUSED');
    await expect(card.getByTestId('next-run')).toContainText('Próxima ejecución: en pausa');
    await card.getByRole('button', { name: 'Reanudar' }).click();
    await expect(card).toContainText('ACTIVE');
    await page.setViewportSize({ width: 420, height: 860 });
    await keepScreenshot(page, 'employees-narrow');
    await card.getByRole('button', { name: 'Eliminar este contrato (tarea programada)' }).click();
    await expect(page.getByTestId('task-card')).toHaveCount(0);
    await expect(panel.getByText('No tienes empleados autónomos activos. Contrata a tu primer agente.')).toBeVisible();
  });
});
