// "Modo Supremo" and the integrations panel against the real host, the real companion (its sandbox
// confined to the workspace's project) and the scripted model server.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { Page } from '@playwright/test';
import type { ModelServer } from '../fixtures/model-server/server.mjs';
import { deleteSecureCredential, pointEndpointsAt, saveSecureCredential, startModelServer, writeAiRecord } from './support/assistant';
import { startCompanion, type Companion } from './support/companion';
import { expect, keepScreenshot, test } from './support/fixtures';
import { openSignedIn, signedUpUser, startWorkspaceHost, typeInEditor, type Workspace } from './support/workspace';

const MODEL = 'qwen2.5-coder:7b';
const WRONG = 'def suma(a, b):\n    return a - b\n';
const RIGHT = 'def suma(a, b):\n    return a + b\n';
const FILES = {
  'calc.py': WRONG,
  'test_calc.py':
    'import unittest\nfrom calc import suma\n\n\nclass SumaTest(unittest.TestCase):\n    def test_suma(self):\n        self.assertEqual(suma(2, 3), 5)\n',
};
// No bytecode cache: two versions of the same size written within one second would share it.
const COMMAND = 'python3 -B -m unittest -v';
const GEMINI_KEY = 'AIza-clave-de-enrutado';

test.describe('Modo Supremo and the integrations panel', () => {
  test.describe.configure({ mode: 'serial', timeout: 150_000 });
  let server: ModelServer;
  let companion: Companion;
  let ws: Workspace;
  let token: string;

  test.beforeAll(async () => {
    server = await startModelServer();
    const home = mkdtempSync(path.join(os.tmpdir(), 'kelt-e2e-home-'));
    companion = await startCompanion(['--project-roots', path.join(home, 'QuillfenCode')]);
    ws = await startWorkspaceHost(companion, FILES, home);
    token = await signedUpUser(companion, 'supremo@kelt.test', 'Supremo2024ok');
  });
  test.afterAll(async () => {
    await ws?.close();
    await companion?.stop();
    await server?.close();
  });
  test.beforeEach(() => {
    server.reset();
    server.setModels('ollama', [MODEL]);
    writeFileSync(ws.file('calc.py'), WRONG);
    writeAiRecord(ws, { provider: 'ollama', name: 'Ollama (Local)', baseUrl: server.url, model: MODEL, apiKey: '' });
  });

  const panel = (page: Page) => page.getByTestId('mode-page-supremo');
  const consoleLog = (page: Page) => panel(page).getByRole('log');
  // Typing in the editor asks for inline completions too: only the loop's own requests count.
  const prompts = () =>
    server
      .requests('ollama.generate')
      .map((r) => r.body as { model: string; prompt: string })
      .filter((b) => b.prompt.startsWith('Eres el Agente de Desarrollo de KELT DUZE en Modo Supremo.'));

  async function openTarget(page: Page, edit?: string) {
    await pointEndpointsAt(page, server, ['ollama', 'gemini']);
    await openSignedIn(page, ws, token);
    await page.getByRole('button', { name: /Desarrollo/ }).click();
    await page.getByRole('button', { name: /^\s*Workspace/ }).click();
    await page.evaluate((file) => window.__KELT_WORKSPACE__!.openFile(file), ws.file('calc.py'));
    await expect(page.locator('.cm-content')).toContainText('return a - b');
    if (edit) await typeInEditor(page, edit);
    await page.getByRole('button', { name: 'Volver a Categorías' }).click();
    await page.getByRole('button', { name: /IA & Agentes/ }).click();
    await page.getByRole('button', { name: /^\s*Modo Supremo/ }).click();
    await expect(panel(page).getByText('calc.py', { exact: true })).toBeVisible();
  }

  async function runLoop(page: Page) {
    const command = panel(page).getByRole('textbox', { name: 'Comando de Verificación' });
    await expect(command).toHaveValue('pytest');
    await command.fill(COMMAND);
    await panel(page).getByRole('textbox', { name: 'Objetivo / Tarea del Agente' }).fill('Haz que suma pase test_calc');
    await panel(page).getByRole('button', { name: 'Iniciar Agentic Loop Supremo' }).click();
  }

  test('a file whose test fails on the first answer passes on the second; unsaved edits get a review', async ({ page }) => {
    await openTarget(page, '# mi cambio sin guardar');
    // Scripted after the typing, whose inline completions would take the answers first.
    server.script('ollama.generate', { content: WRONG }, { content: '```python\n' + RIGHT + '```' });
    await runLoop(page);

    await expect(panel(page).getByText('Loop Completado con Éxito')).toBeVisible({ timeout: 60000 });
    for (const line of ['🤖 Checkpoint 1/3 - Invocando LLM (qwen2.5-coder:7b)...', '❌ Falló la verificación de tests (ACI).', '🤖 Checkpoint 2/3 - Invocando LLM (qwen2.5-coder:7b)...', '✅ ¡Pruebas superadas en Checkpoint 2!']) {
      await expect(consoleLog(page)).toContainText(line);
    }
    await expect(consoleLog(page)).toContainText(`💻 Ejecutador: ${COMMAND} (Host Local)`);
    expect(readFileSync(ws.file('calc.py'), 'utf8')).toBe(RIGHT);
    const asked = prompts();
    expect(asked.map((b) => b.model)).toEqual([MODEL, MODEL]);
    expect(asked[0].prompt).not.toContain('[CONTEXTO DE ERRORES ANTERIORES - ACI]');
    expect(asked[1].prompt).toContain('[CONTEXTO DE ERRORES ANTERIORES - ACI]\nIntento 1:\n');
    expect(asked[1].prompt).toMatch(/AssertionError: -1 != 5/);
    await keepScreenshot(page, 'supremo-success-wide');

    // The buffer held the user's own edit: the generated code waits as a review instead.
    await page.getByRole('button', { name: 'Volver a Categorías' }).click();
    await page.getByRole('button', { name: /Desarrollo/ }).click();
    await page.getByRole('button', { name: /^\s*Workspace/ }).click();
    await expect(page.getByTestId('review-bar')).toBeVisible();
  });

  test('three failures end with the failure text; without a Gemini key the local model stays', async ({ page }) => {
    server.script('ollama.generate', { content: WRONG }, { content: WRONG }, { content: WRONG });
    await openTarget(page);
    await deleteSecureCredential(page, 'kelt_gemini_key').catch(() => {});
    await runLoop(page);

    await expect(panel(page).getByText('Loop Fallido')).toBeVisible({ timeout: 90000 });
    await expect(panel(page)).toContainText('El Agentic Loop en Modo Supremo falló tras agotar los 3 intentos de auto-corrección.');
    await expect(consoleLog(page)).toContainText('⚠️ Sin clave de enrutamiento de Gemini guardada: el último intento sigue con qwen2.5-coder:7b.');
    await expect(consoleLog(page)).not.toContainText('Escalando');
    const asked = prompts();
    expect(asked.map((b) => b.model)).toEqual([MODEL, MODEL, MODEL]);
    expect(asked[2].prompt).toMatch(/Intento 1:\n[\s\S]*AssertionError[\s\S]*\n\nIntento 2:\n[\s\S]*AssertionError/);
    expect(server.requests('gemini.generate')).toHaveLength(0);
    await keepScreenshot(page, 'supremo-failed-wide');
    await page.setViewportSize({ width: 420, height: 900 });
    await keepScreenshot(page, 'supremo-failed-narrow');
  });

  test('with a Gemini routing key the third attempt goes to Gemini itself', async ({ page }) => {
    server.script('ollama.generate', { content: WRONG }, { content: WRONG });
    server.script('gemini.generate', { content: RIGHT });
    await openTarget(page);
    await saveSecureCredential(page, 'kelt_gemini_key', GEMINI_KEY);
    try {
      await runLoop(page);
      await expect(panel(page).getByText('Loop Completado con Éxito')).toBeVisible({ timeout: 90000 });
      await expect(consoleLog(page)).toContainText('⚠️ Escalando modelo automáticamente a gemini-1.5-pro (Nube) para resolver bloqueos complejos.');
      await expect(consoleLog(page)).toContainText('✅ ¡Pruebas superadas en Checkpoint 3!');
      expect(prompts()).toHaveLength(2);
      const [escalated] = server.requests('gemini.generate');
      expect(escalated.path).toBe('/v1beta/models/gemini-1.5-pro:generateContent');
      expect(escalated.query).toEqual({ key: GEMINI_KEY });
      const text = (escalated.body as { contents: { parts: { text: string }[] }[] }).contents[0].parts[0].text;
      expect(text).toContain('Intento 2:\n');
      // A plain answer is written trimmed.
      expect(readFileSync(ws.file('calc.py'), 'utf8')).toBe(RIGHT.trimEnd());
    } finally {
      await deleteSecureCredential(page, 'kelt_gemini_key');
    }
  });

  test('the installer tab shows the tool versions the companion finds', async ({ page }) => {
    const gitVersion = /\d+\.\d+\.\d+/.exec(execFileSync('git', ['--version'], { encoding: 'utf8' }))![0];
    await openSignedIn(page, ws, token);
    await page.getByRole('button', { name: /Desarrollo/ }).click();
    await page.getByRole('button', { name: /^\s*Integraciones/ }).click();
    const integrations = page.getByTestId('mode-page-integrations');
    await expect(integrations.getByRole('tab', { name: 'Git & PRs' })).toHaveAttribute('aria-selected', 'true');
    await keepScreenshot(page, 'integrations-wide');
    await integrations.getByRole('tab', { name: 'Instalador de Entorno' }).click();
    const git = integrations.locator('[data-tool="git"]');
    await expect(git).toContainText(`Instalado (`);
    await expect(git).toContainText(gitVersion);
    await expect(git.getByRole('button', { name: 'Listo' })).toBeDisabled();
    await keepScreenshot(page, 'integrations-installer-wide');
    await page.setViewportSize({ width: 420, height: 900 });
    await keepScreenshot(page, 'integrations-installer-narrow');
  });
});
