import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import type { Page } from '@playwright/test';
import type { ModelServer } from '../fixtures/model-server/server.mjs';
import { chatBox, sendWithTools, startModelServer, toolResults, useModelServer } from './support/assistant';
import { expect, keepScreenshot, newEmail, test } from './support/fixtures';
import { openSignedIn, signedUpUser, startWorkspaceHost, type Workspace } from './support/workspace';

const FIXTURE = path.resolve(__dirname, '../fixtures/mcp-server/server.mjs');
const TOKEN = 'tok-e2e-5521-secreto';

interface LogEntry {
  transport: string;
  method: string;
  tool?: string;
  arguments?: unknown;
  authorization?: string | null;
}

function readLog(file: string): LogEntry[] {
  if (!existsSync(file)) return [];
  return readFileSync(file, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => JSON.parse(line) as LogEntry);
}

/** Every file below a folder, for a search of its contents. */
function filesBelow(folder: string): string[] {
  if (!existsSync(folder)) return [];
  return readdirSync(folder).flatMap((name) => {
    const full = path.join(folder, name);
    return statSync(full).isDirectory() ? filesBelow(full) : [full];
  });
}

async function startHttpFixture(log: string): Promise<{ url: string; child: ChildProcess }> {
  const child = spawn(process.execPath, [FIXTURE, 'http', '--port', '0', '--token', TOKEN, '--log', log], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the MCP fixture did not start')), 15000);
    child.stdout!.on('data', (d) => {
      const found = /http:\/\/127\.0\.0\.1:\d+\/mcp/.exec(String(d));
      if (found) {
        clearTimeout(timer);
        resolve(found[0]);
      }
    });
  });
  return { url, child };
}

/** Adds a server in the settings dialog's vault, as a user would. */
async function addVaultServer(page: Page, name: string, address: string, token = ''): Promise<void> {
  await page.getByTitle('Configuración').first().click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('tab', { name: /MCP/ }).click();
  await dialog.getByLabel('Nombre (ej. Mi Stripe)').fill(name);
  await dialog.getByLabel('URL (ws://... o http://...)').fill(address);
  if (token) await dialog.getByLabel('API Key / Token (opcional)').fill(token);
  await dialog.getByRole('button', { name: /Guardar en Bóveda/ }).click();
  await expect(dialog.getByTestId('vault-server').filter({ hasText: name })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
}

const offeredNames = (server: ModelServer) =>
  ((server.requests('ollama.chat')[0]?.body?.tools ?? []) as { function: { name: string } }[]).map((t) => t.function.name);

test.describe('MCP servers give the agent their tools', () => {
  let ws: Workspace;
  let server: ModelServer;
  let token: string;
  let http: { url: string; child: ChildProcess };
  let stdioLog: string;
  let httpLog: string;

  test.beforeAll(async ({ companion, ceo }) => {
    void ceo;
    server = await startModelServer();
    ws = await startWorkspaceHost(companion);
    useModelServer(ws, server);
    token = await signedUpUser(companion, newEmail('mcp'), 'Herramientas2024');
    stdioLog = path.join(ws.home, 'mcp-stdio.log');
    httpLog = path.join(ws.home, 'mcp-http.log');
    http = await startHttpFixture(httpLog);
  });
  test.afterAll(async () => {
    http?.child.kill();
    await ws?.close();
    await server?.close();
  });
  test.beforeEach(async ({ page }) => {
    server.reset().setModels('ollama', ['llama3:latest']);
    await page.addInitScript(() => {
      (window as { __KELT_MCP_CALL_TIMEOUT_MS__?: number }).__KELT_MCP_CALL_TIMEOUT_MS__ = 3000;
    });
    await openSignedIn(page, ws, token);
    await expect(chatBox(page)).toContainText('Conectado con Ollama (Local)');
  });

  test('a stdio server started by the host: its tools reach the model, a call waits for approval, the result goes back', async ({ page }) => {
    await addVaultServer(page, 'Fixture Local', `stdio: node "${FIXTURE}" stdio --log "${stdioLog}"`);
    server.script('ollama.chat', { toolCalls: [{ name: 'fixture_local__echo', arguments: { text: 'hola mcp' } }] }, { content: 'Listo.' });
    await sendWithTools(page, 'usa el eco');

    const dialog = page.getByRole('alertdialog');
    await expect(dialog).toContainText('El agente quiere usar la herramienta echo del servidor MCP Fixture Local');
    await expect(dialog).toContainText('"text": "hola mcp"');
    await keepScreenshot(page, 'mcp-tool-approval');
    expect(readLog(stdioLog).filter((e) => e.method === 'tools/call')).toEqual([]);
    await dialog.getByRole('button', { name: 'Ejecutar herramienta', exact: true }).click();
    await expect(chatBox(page)).toContainText('Listo.');

    expect(offeredNames(server)).toEqual(expect.arrayContaining(['read_file', 'fixture_local__echo', 'fixture_local__fail', 'fixture_local__hang']));
    expect(toolResults(server)).toEqual(['eco: {"text":"hola mcp"}']);
    expect(readLog(stdioLog).filter((e) => e.method === 'tools/call')).toEqual([
      { transport: 'stdio', method: 'tools/call', tool: 'echo', arguments: { text: 'hola mcp' } },
    ]);
  });

  test('a hanging tool is cancelled at the time limit with a clear result, and a failing one reports its error', async ({ page }) => {
    await addVaultServer(page, 'Lento', `stdio: node "${FIXTURE}" stdio --log "${stdioLog}"`);
    server.script(
      'ollama.chat',
      { toolCalls: [{ name: 'lento__hang', arguments: {} }] },
      { toolCalls: [{ name: 'lento__fail', arguments: {} }] },
      { content: 'Terminado.' },
    );
    await sendWithTools(page, 'prueba las herramientas');
    const dialog = page.getByRole('alertdialog');
    await expect(dialog).toContainText('herramienta hang del servidor MCP Lento');
    await dialog.getByRole('button', { name: 'Ejecutar herramienta', exact: true }).click();
    await expect(dialog).toContainText('herramienta fail del servidor MCP Lento', { timeout: 15000 });
    await dialog.getByRole('button', { name: 'Ejecutar herramienta', exact: true }).click();
    await expect(chatBox(page)).toContainText('Terminado.', { timeout: 20000 });
    expect(toolResults(server)).toEqual([
      'Error: La herramienta hang de Lento no respondió en 3 s; se canceló.',
      'Error: fallo provocado por la prueba',
    ]);
    await expect.poll(() => readLog(stdioLog).some((e) => e.method === 'cancelled' && e.tool === 'hang')).toBe(true);
  });

  test('a stdio server that crashes is reported, and the next call starts it again', async ({ page }) => {
    await addVaultServer(page, 'Frágil', `stdio: node "${FIXTURE}" stdio --log "${stdioLog}"`);
    server.script(
      'ollama.chat',
      { toolCalls: [{ name: 'fragil__crash', arguments: {} }] },
      { toolCalls: [{ name: 'fragil__echo', arguments: { text: 'de nuevo' } }] },
      { content: 'Recuperado.' },
    );
    await sendWithTools(page, 'rompe y recupera');
    const dialog = page.getByRole('alertdialog');
    await expect(dialog).toContainText('herramienta crash del servidor MCP Frágil');
    await dialog.getByRole('button', { name: 'Permitir siempre esta herramienta' }).click();
    await expect(dialog).toContainText('herramienta echo del servidor MCP Frágil');
    await dialog.getByRole('button', { name: 'Ejecutar herramienta', exact: true }).click();
    await expect(chatBox(page)).toContainText('Recuperado.');
    expect(toolResults(server)).toEqual([
      'Error: El servidor MCP Frágil se detuvo (código 3); se iniciará de nuevo en la próxima llamada. Últimas líneas de error:\nfallo fatal simulado',
      'eco: {"text":"de nuevo"}',
    ]);
    await expect(chatBox(page)).toContainText('El servidor MCP Frágil se había detenido (código 3) y se inició de nuevo.');
  });

  test('an HTTP server gets the token from the keyring, never from the page; without a token it refuses', async ({ page }) => {
    await addVaultServer(page, 'Remoto', http.url, TOKEN);
    await addVaultServer(page, 'Sin Token', http.url);
    server.script('ollama.chat', { toolCalls: [{ name: 'remoto__echo', arguments: { text: 'por http' } }] }, { content: 'Hecho.' });
    await sendWithTools(page, 'usa el servidor remoto');
    const dialog = page.getByRole('alertdialog');
    await dialog.getByRole('button', { name: 'Permitir siempre esta herramienta' }).click();
    await expect(chatBox(page)).toContainText('Hecho.');

    const names = offeredNames(server);
    expect(names).toEqual(expect.arrayContaining(['remoto__echo', 'remoto__hang']));
    expect(names.filter((n) => n.startsWith('sin_token__'))).toEqual([]);
    expect(toolResults(server)).toEqual(['eco: {"text":"por http"}']);
    const log = readLog(httpLog);
    expect(log.filter((e) => e.method === 'tools/call')).toEqual([
      { transport: 'http', method: 'tools/call', tool: 'echo', arguments: { text: 'por http' }, authorization: `Bearer ${TOKEN}` },
    ]);
    expect(log.some((e) => e.method === 'refused' && e.authorization === null)).toBe(true);

    // The token is in the keyring under the server's id, and nowhere the page or the config folder keeps things.
    const stored = await page.evaluate(() => localStorage.getItem('kelt_mcp_servers'));
    const remote = (JSON.parse(stored!) as { id: string; name: string; hasToken?: boolean }[]).find((s) => s.name === 'Remoto')!;
    expect(remote.hasToken).toBe(true);
    const secret = await page.evaluate(
      (id) => (window as unknown as { __KELT_HOST__: { invoke(c: string, a: object): Promise<unknown> } }).__KELT_HOST__.invoke('get_secure_credential', { account: id }),
      remote.id,
    );
    expect(secret).toBe(TOKEN);
    const pageStores = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));
    expect(pageStores).not.toContain(TOKEN);
    for (const file of filesBelow(path.join(ws.home, '.quillfencode'))) expect(readFileSync(file, 'utf8')).not.toContain(TOKEN);
  });

  test('a server of the older HTTP form is reached through its event stream, with the token', async ({ page }) => {
    await addVaultServer(page, 'Antiguo', http.url.replace(/\/mcp$/, '/sse'), TOKEN);
    server.script('ollama.chat', { toolCalls: [{ name: 'antiguo__echo', arguments: { text: 'por sse' } }] }, { content: 'Vía SSE.' });
    await sendWithTools(page, 'usa el servidor antiguo');
    await page.getByRole('alertdialog').getByRole('button', { name: 'Ejecutar herramienta', exact: true }).click();
    await expect(chatBox(page)).toContainText('Vía SSE.');
    expect(offeredNames(server)).toEqual(expect.arrayContaining(['antiguo__echo', 'antiguo__fail']));
    expect(toolResults(server)).toEqual(['eco: {"text":"por sse"}']);
    expect(readLog(httpLog).filter((e) => e.transport === 'sse' && e.method === 'tools/call')).toEqual([
      { transport: 'sse', method: 'tools/call', tool: 'echo', arguments: { text: 'por sse' }, authorization: `Bearer ${TOKEN}` },
    ]);
  });
});
