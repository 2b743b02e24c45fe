// The local model manager against the real host (`kelt-code --serve`), the scripted model server
// standing in for Ollama and LM Studio, and the fake `ollama` program first on the host's PATH.
import { mkdirSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { Page } from '@playwright/test';
import type { ModelServer } from '../fixtures/model-server/server.mjs';
import { startModelServer, useModelServer } from './support/assistant';
import { expect, keepScreenshot, newEmail, test } from './support/fixtures';
import { REPO_DIR } from './support/paths';
import { openSignedIn, signedUpUser, startWorkspaceHost, switchLanguage, type Workspace } from './support/workspace';
import type { Companion } from './support/companion';

const GIB = 1024 ** 3;
const FAKE_OLLAMA_DIR = path.join(REPO_DIR, 'tests/fixtures/fake-ollama');
const CATALOGUE_PATH = '/kelt-model-catalogue.json';

/** A served host whose machine profile reports `memoryGiB` and whose PATH starts with the fake ollama. */
async function hostWith(companion: Companion, server: ModelServer, memoryGiB: number, log: string): Promise<Workspace> {
  const saved = { ...process.env };
  Object.assign(process.env, {
    PATH: `${FAKE_OLLAMA_DIR}:${process.env.PATH}`,
    OLLAMA_HOST: server.url,
    KELT_TEST_MEMORY_BYTES: String(memoryGiB * GIB),
    KELT_FAKE_OLLAMA_LOG: log,
    KELT_FAKE_OLLAMA_SCRIPT: `${log}.script.json`,
  });
  try {
    return await startWorkspaceHost(companion, { 'README.md': '# Modelos\n' });
  } finally {
    process.env = saved;
  }
}

test.describe('local model manager', () => {
  let server: ModelServer;
  let ws: Workspace;
  let token: string;
  let pullLog: string;

  test.beforeAll(async ({ companion, ceo }) => {
    void ceo;
    server = await startModelServer();
    token = await signedUpUser(companion, newEmail('modelos'), 'Modelos2024ok');
    pullLog = path.join(os.tmpdir(), `kelt-fake-ollama-${process.pid}.log`);
    ws = await hostWith(companion, server, 8, pullLog);
  });
  test.afterAll(async () => {
    await ws?.close();
    await server?.close();
    if (pullLog) for (const f of [pullLog, `${pullLog}.script.json`, `${pullLog}.pid`]) rmSync(f, { force: true });
  });
  test.beforeEach(() => {
    server.reset();
    server.setModels('ollama', ['qwen2.5-coder:7b', 'nomic-embed-text:latest']);
    server.setModels('openai', []);
    useModelServer(ws, server, 'qwen2.5-coder:7b');
    rmSync(path.join(ws.home, 'models'), { recursive: true, force: true });
    rmSync(path.join(ws.home, '.lmstudio'), { recursive: true, force: true });
    rmSync(`${pullLog}.script.json`, { force: true });
  });

  async function openManager(page: Page, catalogue: (route: import('@playwright/test').Route) => Promise<void> = (r) => r.fulfill({ status: 404 })) {
    await page.route(`${server.url}${CATALOGUE_PATH}`, catalogue);
    await page.addInitScript((e) => {
      (window as { __KELT_PROVIDER_ENDPOINTS__?: object }).__KELT_PROVIDER_ENDPOINTS__ = e;
    }, { ollama: server.url, lmstudio: server.url, gpt4all: 'http://127.0.0.1:1', modelCatalogue: `${server.url}${CATALOGUE_PATH}` });
    await openSignedIn(page, ws, token);
    await page.getByRole('button', { name: /Sistema/ }).click();
    await page.getByRole('button', { name: /^\s*Settings/ }).click();
    await expect(page.getByRole('heading', { name: '🧠 Proveedores de IA' })).toBeVisible();
  }

  const card = (page: Page, tag: string) => page.locator(`[data-testid="catalogue-card"][data-tag="${tag}"]`);
  const installed = (page: Page, name: string) => page.locator(`[data-testid="installed-model"][data-name="${name}"]`);
  const ollamaGroup = (page: Page) => page.getByTestId('group-ollama');

  /** The top of the screen and the catalogue, wide and narrow. */
  async function screenshots(page: Page, lang: string, heading: string) {
    for (const width of [1280, 768]) {
      await page.setViewportSize({ width, height: 900 });
      await page.getByRole('heading', { name: heading }).scrollIntoViewIfNeeded();
      await keepScreenshot(page, `local-models-${lang}-${width}`);
      await card(page, 'qwen3:8b').scrollIntoViewIfNeeded();
      await keepScreenshot(page, `local-models-${lang}-${width}-catalogue`);
    }
  }

  test('lists the installed models with their sizes, and marks the catalogue for an 8 GiB machine', async ({ page }) => {
    await openManager(page);
    await expect(ollamaGroup(page).getByRole('heading')).toHaveText('🦙 Ollama (2)');
    await expect(page.getByTestId('installed-count')).toHaveText('2 encontrados');
    await expect(installed(page, 'qwen2.5-coder:7b')).toContainText('PESO1000 MB');
    await expect(installed(page, 'nomic-embed-text:latest')).toContainText('PESO1.0 GB');
    await expect(installed(page, 'qwen2.5-coder:7b')).toContainText('PARAMS8.0B');
    await expect(installed(page, 'qwen2.5-coder:7b')).toContainText('💻 Código Asombroso');
    await expect(installed(page, 'qwen2.5-coder:7b')).toContainText('ACTIVO');
    await expect(page.getByTestId('engine-ollama')).toContainText('✓ 2 modelo(s) cargado(s)');
    await expect(page.getByTestId('system-diagnosis')).toContainText('Potencia Media 💪');
    await expect(page.getByTestId('system-diagnosis')).toContainText('GB RAM (');
    await expect(page.getByTestId('system-diagnosis')).toContainText('Recomendación: Modelos Mini y Medianos (hasta 9GB)');
    await expect(card(page, 'deepseek-r1:8b')).toContainText('✨ Recomendado');
    await expect(card(page, 'phi4-mini')).toContainText('✨ Recomendado');
    await expect(card(page, 'llava:7b')).not.toContainText('Recomendado');
    // The 3B card counts the installed 7B coder, by the model's name before ":".
    await expect(card(page, 'qwen2.5-coder:3b').getByTestId('entry-state')).toContainText('Instalado: qwen2.5-coder:7b');
    await keepScreenshot(page, 'local-models-8gib');
  });

  test('a catalogue pull shows its progress up to "Completado ✅"; a failing one "Error de descarga"', async ({ page }) => {
    await openManager(page);
    server.script('ollama.pull', { steps: 6, gapMs: 250 });
    await card(page, 'phi4-mini').getByRole('button', { name: '⬇ Descargar' }).click();
    await expect(card(page, 'phi4-mini').getByRole('progressbar')).toBeVisible();
    await expect(card(page, 'phi4-mini').getByTestId('entry-state')).toContainText(/pulling [0-9a-f]+\.\.\. +\d+%/);
    await expect(card(page, 'phi4-mini').getByTestId('entry-state')).toContainText('Completado ✅', { timeout: 15_000 });
    await expect(card(page, 'phi4-mini').getByTestId('entry-state')).toContainText('Instalado: phi4-mini');
    await expect(installed(page, 'phi4-mini:latest')).toBeVisible(); // the refresh after the pull

    server.script('ollama.pull', { steps: 6, failAfterStep: 2, failWith: 'max retries exceeded: unexpected EOF' });
    await card(page, 'llava:7b').getByRole('button', { name: '⬇ Descargar' }).click();
    await expect(card(page, 'llava:7b').getByTestId('entry-state')).toContainText('Error de descarga');
    await expect(card(page, 'llava:7b').getByRole('button', { name: '⬇ Descargar' })).toHaveCount(0);
    expect(server.requests('ollama.pull').map((r) => (r.body as { name: string }).name)).toEqual(['phi4-mini', 'llava:7b']);
    await card(page, 'llava:7b').scrollIntoViewIfNeeded();
    await keepScreenshot(page, 'local-models-pulls');
  });

  test('"Actualizar Modelos" pulls every installed model in list order', async ({ page }) => {
    server.setModels('ollama', ['qwen2.5-coder:7b', 'nomic-embed-text:latest', 'llama3:latest']);
    await openManager(page);
    await expect(ollamaGroup(page).getByRole('heading')).toHaveText('🦙 Ollama (3)');
    server.script('ollama.pull', { steps: 2, gapMs: 100, repeat: true });
    writeFileSync(pullLog, '');
    await page.getByRole('button', { name: '🔄 Actualizar Modelos' }).click();
    await expect(page.getByRole('button', { name: '⏳ Actualizando...' })).toBeDisabled();
    await expect(page.getByRole('button', { name: '🔄 Actualizar Modelos' })).toBeEnabled({ timeout: 20_000 });
    const names = server.requests('ollama.pull').map((r) => (r.body as { name: string }).name);
    expect(names).toEqual(['qwen2.5-coder:7b', 'nomic-embed-text:latest', 'llama3:latest']);
    // The program ran once per model, with the two arguments and nothing else.
    const runs = readFileSync(pullLog, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    expect(runs).toEqual(names.map((n) => ['pull', n]));
  });

  test('leaving the screen stops a running pull; shown again, the card is free to download', async ({ page }) => {
    const pidFile = `${pullLog}.pid`;
    rmSync(pidFile, { force: true });
    writeFileSync(`${pullLog}.script.json`, JSON.stringify({ 'gemma4:e4b': { lines: ['pulling manifest', 'pulling 1a2b3c... 37%'], hang: true, pidFile } }));
    await openManager(page);
    await card(page, 'gemma4:e4b').getByRole('button', { name: '⬇ Descargar' }).click();
    await expect(card(page, 'gemma4:e4b').getByTestId('entry-state')).toContainText('pulling 1a2b3c... 37%');
    await expect(card(page, 'gemma4:e4b').getByRole('progressbar')).toHaveAttribute('aria-valuenow', '37');
    const pid = Number(readFileSync(pidFile, 'utf8'));
    const running = () => {
      try {
        process.kill(pid, 0);
        return true;
      } catch {
        return false;
      }
    };
    expect(running()).toBe(true);

    await page.getByTitle('Volver a Categorías').click();
    await page.getByRole('button', { name: /Desarrollo/ }).click();
    await page.getByRole('button', { name: /^\s*Workspace/ }).click();
    await expect.poll(running, { timeout: 10_000 }).toBe(false);

    await page.getByTitle('Volver a Categorías').click();
    await page.getByRole('button', { name: /Sistema/ }).click();
    await page.getByRole('button', { name: /^\s*Settings/ }).click();
    await expect(card(page, 'gemma4:e4b').getByRole('button', { name: '⬇ Descargar' })).toBeVisible();
  });

  test('deleting asks first, then removes the Ollama model and the file on disk', async ({ page }) => {
    const file = path.join(ws.home, 'models', 'tiny-q4_k_m.gguf');
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, Buffer.alloc(2_500_000));
    await openManager(page);
    const questions: string[] = [];
    page.on('dialog', (d) => {
      questions.push(d.message());
      void d.accept();
    });

    await installed(page, 'qwen2.5-coder:7b').getByTitle('Eliminar qwen2.5-coder:7b de tu equipo (1000 MB)').click();
    await expect(installed(page, 'qwen2.5-coder:7b')).toHaveCount(0);
    expect(questions[0]).toBe(
      '¿Eliminar "qwen2.5-coder:7b" (1000 MB) de tu equipo?\n\n⚠️ Esto libera espacio en disco permanentemente.\nEl modelo tendrá que volver a descargarse si lo necesitas.',
    );
    expect(server.requests('ollama.delete').map((r) => r.body)).toEqual([{ name: 'qwen2.5-coder:7b' }]);

    const gguf = installed(page, 'tiny-q4_k_m.gguf');
    await expect(gguf).toContainText('PESO3 MB');
    await gguf.getByRole('button', { name: '🗑️ Eliminar del disco' }).click();
    await expect(gguf).toHaveCount(0);
    expect(questions[1]).toBe(`¿Eliminar "tiny-q4_k_m.gguf" (3 MB) de tu equipo?\n\nRuta: ${file}\n\n⚠️ Este archivo GGUF se eliminará permanentemente del disco.`);
    expect(existsSync(file)).toBe(false);
  });

  test('"▶ Usar" makes the model active and runs the connection check', async ({ page }) => {
    server.setModels('ollama', ['qwen2.5-coder:7b', 'llama3:latest']);
    await openManager(page);
    await expect(installed(page, 'llama3:latest')).toBeVisible();
    const tagsBefore = server.requests('ollama.tags').length;
    await installed(page, 'llama3:latest').getByRole('button', { name: '▶ Usar' }).click();
    await expect(installed(page, 'llama3:latest').getByRole('button', { name: '✓ Principal' })).toBeVisible();
    await expect(page.getByTestId('local-models')).toContainText('Ollama (Local) · llama3:latest');
    await expect(page.getByTestId('local-models')).toContainText('CONECTADO');
    expect(server.requests('ollama.tags').length).toBeGreaterThan(tagsBefore);
    const saved = JSON.parse(readFileSync(path.join(ws.home, '.quillfencode/ai_config.json'), 'utf8'));
    expect(saved).toMatchObject({ provider: 'ollama', model: 'llama3:latest' });
  });

  test('LM Studio is found through /v1/models and its file is listed once, under LM Studio', async ({ page }) => {
    const file = path.join(ws.home, '.lmstudio/models/lmstudio-community/Qwen2.5-Coder-7B-GGUF/qwen2.5-coder-7b-instruct-Q4_K_M.gguf');
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, Buffer.alloc(1_200_000));
    server.setModels('openai', ['lmstudio-community/qwen2.5-coder-7b-instruct']);
    await openManager(page);
    await page.getByRole('button', { name: '📡 Escanear Motores' }).click();
    const group = page.getByTestId('group-lmstudio');
    await expect(group.getByRole('heading')).toHaveText('🤖 LM Studio (1)');
    await expect(group).toContainText('QUANTQ4_K_M');
    await expect(group).toContainText('PESO1 MB');
    await expect(page.getByTestId('group-gguf')).toHaveCount(0);
    await expect(page.getByTestId('engine-lmstudio')).toContainText('DETECTADO');
  });

  test('in English: the screen, a failed pull and the delete question follow the language switch', async ({ page }) => {
    const file = path.join(ws.home, 'models', 'tiny-q4_k_m.gguf');
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, Buffer.alloc(2_500_000));
    await openManager(page);
    await switchLanguage(page, '🇺🇸 English (US)');

    const screen = page.getByTestId('local-models');
    await expect(page.getByRole('heading', { name: '🧠 AI Providers' })).toBeVisible();
    await expect(page.getByRole('button', { name: '📡 Scan Engines' })).toBeVisible();
    await expect(page.getByTestId('installed-count')).toHaveText('3 found');
    await expect(page.getByTestId('engine-ollama')).toContainText('✓ 2 models loaded');
    await expect(installed(page, 'qwen2.5-coder:7b')).toContainText('SIZE1000 MB');
    await expect(installed(page, 'qwen2.5-coder:7b').getByRole('button', { name: '✓ Main' })).toBeVisible();
    await expect(page.getByTestId('group-gguf').getByRole('heading')).toHaveText('📦 GGUF files on disk (1)');
    await expect(page.getByTestId('system-diagnosis')).toContainText('Recommended: Mini and Medium models (up to 9GB)');
    await expect(card(page, 'deepseek-r1:8b')).toContainText('✨ Recommended');
    await expect(card(page, 'qwen2.5-coder:3b').getByTestId('entry-state')).toContainText('Installed: qwen2.5-coder:7b');
    await expect(screen).toContainText('⚡ Mini — Up to 3GB (light and fast)');
    await expect(card(page, 'phi4')).toContainText("Microsoft's flagship. Advanced scientific and logical reasoning.");
    await expect(card(page, 'deepseek-r1:8b')).toContainText('CUTOFFJan 2025');
    await expect(card(page, 'deepseek-r1:8b')).toContainText('🧠 Reasoning');

    server.script('ollama.pull', { steps: 6, failAfterStep: 2, failWith: 'max retries exceeded: unexpected EOF' });
    await card(page, 'llava:7b').getByRole('button', { name: '⬇ Download' }).click();
    await expect(card(page, 'llava:7b').getByTestId('entry-state')).toContainText('Download failed');

    const questions: string[] = [];
    page.on('dialog', (d) => {
      questions.push(d.message());
      void d.dismiss();
    });
    await installed(page, 'qwen2.5-coder:7b').getByTitle('Delete qwen2.5-coder:7b from this computer (1000 MB)').click();
    await expect.poll(() => questions).toEqual([
      'Delete "qwen2.5-coder:7b" (1000 MB) from this computer?\n\n⚠️ This frees the disk space for good.\nThe model will have to be downloaded again if you need it.',
    ]);
    await installed(page, 'tiny-q4_k_m.gguf').getByRole('button', { name: '🗑️ Delete from disk' }).click();
    await expect.poll(() => questions.length).toBe(2);
    expect(questions[1]).toBe(`Delete "tiny-q4_k_m.gguf" (3 MB) from this computer?\n\nPath: ${file}\n\n⚠️ This GGUF file will be deleted from disk for good.`);
    // Both questions were answered no: nothing was deleted.
    await expect(installed(page, 'qwen2.5-coder:7b')).toBeVisible();
    expect(server.requests('ollama.delete')).toEqual([]);
    expect(existsSync(file)).toBe(true);

    await screenshots(page, 'en', '🧠 AI Providers');
    await switchLanguage(page, '🇪🇸 Español (LA)');
    await screenshots(page, 'es', '🧠 Proveedores de IA');
  });

  test('a remote catalogue that is empty, not an array or unreachable leaves the built-in one', async ({ page }) => {
    let answer: (route: import('@playwright/test').Route) => Promise<void> = (r) => r.fulfill({ json: [] });
    await openManager(page, (r) => answer(r));
    const cards = page.getByTestId('catalogue-card');
    await expect(cards).toHaveCount(13);
    const reload = () => page.evaluate(() => window.dispatchEvent(new Event('refresh_models')));

    answer = (r) => r.fulfill({ json: [{ tag: 'mistral:7b', name: 'Mistral 7B', dev: 'Mistral AI', category: 'medium', cutoff: 'Sep 2024', desc: 'Remoto.', size: '4.1 GB', req: '8GB RAM', badges: ['🌐 Remoto'] }] });
    await reload();
    await expect(cards).toHaveCount(1);
    await expect(card(page, 'mistral:7b')).toContainText('Mistral 7B');

    for (const next of [
      (r: import('@playwright/test').Route) => r.fulfill({ json: [] }),
      (r: import('@playwright/test').Route) => r.fulfill({ json: { models: [] } }),
      (r: import('@playwright/test').Route) => r.abort('connectionrefused'),
    ]) {
      answer = next;
      await reload();
      await expect(cards).toHaveCount(13);
      await expect(card(page, 'deepseek-r1:1.5b')).toContainText('DeepSeek R1 1.5B');
    }
  });
});

test.describe('local model manager on a 32 GiB machine', () => {
  test('marks every mini and medium model recommended', async ({ page, companion, ceo }) => {
    void ceo;
    const server = await startModelServer();
    const ws = await hostWith(companion, server, 32, '');
    try {
      const token = await signedUpUser(companion, newEmail('modelos32'), 'Modelos2024ok');
      useModelServer(ws, server);
      await page.addInitScript((e) => {
        (window as { __KELT_PROVIDER_ENDPOINTS__?: object }).__KELT_PROVIDER_ENDPOINTS__ = e;
      }, { ollama: server.url, lmstudio: 'http://127.0.0.1:1', gpt4all: 'http://127.0.0.1:1', modelCatalogue: 'http://127.0.0.1:1/c.json' });
      await openSignedIn(page, ws, token);
      await page.getByRole('button', { name: /Sistema/ }).click();
      await page.getByRole('button', { name: /^\s*Settings/ }).click();
      await expect(page.getByTestId('system-diagnosis')).toContainText('Potencia Máxima 🚀');
      await expect(page.getByTestId('system-diagnosis')).toContainText('32 GB RAM');
      await expect(page.getByTestId('system-diagnosis')).toContainText('Recomendación: Todos los modelos (incluyendo Pesados)');
      for (const tag of ['deepseek-r1:1.5b', 'qwen3:8b', 'phi4']) await expect(page.locator(`[data-tag="${tag}"]`)).toContainText('✨ Recomendado');
      await expect(page.locator('[data-tag="nomic-embed-text"]')).not.toContainText('Recomendado');
    } finally {
      await ws.close();
      await server.close();
    }
  });
});
