// Cloud providers: keys tested against the scripted OpenAI-compatible and Gemini endpoints, a
// provider made principal with its key in the real keyring, the orchestrator button, and the
// routing keys of the settings dialog. After every test no key text is left in local storage, in
// the host's configuration folder or in the console.
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import type { ConsoleMessage, Page } from '@playwright/test';
import type { ModelServer } from '../fixtures/model-server/server.mjs';
import { pointEndpointsAt, useModelServer } from './support/assistant';
import { expect, keepScreenshot, newEmail, test } from './support/fixtures';
import { openSignedIn, signedUpUser, startWorkspaceHost, switchLanguage, type Workspace } from './support/workspace';

const OPENAI_KEY = 'sk-e2e-openai-7f3a9c';
const GEMINI_KEY = 'AIza-e2e-gemini-91bc';
const MISTRAL_KEY = 'mst-e2e-mistral-4410';
const ROUTING_KEY = 'sk-ant-e2e-routing-55d';
const LEGACY_KEY = 'gsk_e2e_legacy_12ab';
const ALL_KEYS = [OPENAI_KEY, GEMINI_KEY, MISTRAL_KEY, ROUTING_KEY, LEGACY_KEY];
const SERVICE = 'com.quillfen.quillfencode';

/** The secret of an account in the real keyring, read with secret-tool; "" when there is none. */
function keyring(account: string): string {
  const found = spawnSync('secret-tool', ['lookup', 'service', SERVICE, 'account', account], { encoding: 'utf8' });
  return found.status === 0 ? found.stdout : '';
}

function clearKeyring(account: string): void {
  spawnSync('secret-tool', ['clear', 'service', SERVICE, 'account', account]);
}

/** Every file below a folder, with its text. */
function filesBelow(folder: string): [string, string][] {
  let names: string[];
  try {
    names = readdirSync(folder);
  } catch {
    return [];
  }
  return names.flatMap((name) => {
    const full = path.join(folder, name);
    return statSync(full).isDirectory() ? filesBelow(full) : [[full, readFileSync(full, 'utf8')] as [string, string]];
  });
}

test.describe('cloud providers', () => {
  let ws: Workspace;
  let server: ModelServer;
  let token: string;
  let logged: string[];

  test.beforeAll(async ({ companion, ceo }) => {
    void ceo;
    const { start } = await import('../fixtures/model-server/server.mjs');
    server = await start({ port: 0, cors: 'on', models: { ollama: ['llama3:latest'] } });
    ws = await startWorkspaceHost(companion);
    token = await signedUpUser(companion, newEmail('nube'), 'Nube2024ok');
  });
  test.afterAll(async () => {
    for (const account of ['ai_api_key', 'kelt_groq_key', 'kelt_anthropic_key']) clearKeyring(account);
    await ws?.close();
    await server?.close();
  });
  test.beforeEach(async ({ page }) => {
    server.reset();
    server.setKeys({ openai: OPENAI_KEY, gemini: GEMINI_KEY });
    useModelServer(ws, server, 'llama3:latest');
    logged = [];
    page.on('console', (m: ConsoleMessage) => logged.push(m.text()));
    await pointEndpointsAt(page, server, ['ollama', 'openai', 'gemini', 'anthropic', 'mistral']);
    await openSignedIn(page, ws, token);
  });
  test.afterEach(async ({ page }) => {
    const stored = JSON.stringify(await page.evaluate(() => ({ ...localStorage })));
    const files = filesBelow(path.join(ws.home, '.quillfencode'));
    for (const key of ALL_KEYS) {
      expect(stored).not.toContain(key);
      for (const [file, text] of files) expect(text, file).not.toContain(key);
      expect(logged.join('\n')).not.toContain(key);
    }
  });

  async function openPremium(page: Page) {
    await page.getByTestId('mode-switcher').getByRole('button', { name: '⚙️ Sistema' }).click();
    await page.getByTestId('mode-switcher').getByRole('button', { name: 'Premium', exact: true }).click();
    await expect(page.getByRole('heading', { name: /Integración Premium — Modelos de Vanguardia 2026/ })).toBeVisible();
  }

  const card = (page: Page, id: string) => page.locator(`article[data-provider="${id}"]`);

  /** The top of the screen, the open Mistral card and the comparison table, wide and narrow. */
  async function screenshots(page: Page, lang: string) {
    for (const width of [1280, 768]) {
      await page.setViewportSize({ width, height: 900 });
      await page.getByRole('heading', { level: 1 }).scrollIntoViewIfNeeded();
      await keepScreenshot(page, `cloud-providers-${lang}-${width}`);
      await card(page, 'mistral').scrollIntoViewIfNeeded();
      await keepScreenshot(page, `cloud-providers-${lang}-${width}-card`);
      await page.getByRole('table').scrollIntoViewIfNeeded();
      await keepScreenshot(page, `cloud-providers-${lang}-${width}-table`);
    }
  }

  async function testKey(page: Page, id: string, key: string, result: '✅ OK' | '❌ Fallo') {
    const c = card(page, id);
    await c.getByLabel('API Key:').fill(key);
    await c.getByRole('button', { name: /^(Probar|✅ OK|❌ Fallo)$/ }).click();
    await expect(c.getByRole('button', { name: result })).toBeVisible();
  }

  test('an OpenAI key is tested, its chat models listed, and the provider made principal with its key in the keyring', async ({ page }) => {
    server.setModels('openai', ['gpt-4o', 'gpt-4.1-nano', 'text-embedding-3-small', 'whisper-1', 'davinci-002']);
    await openPremium(page);
    const openai = card(page, 'openai');
    await openai.getByRole('button', { name: /OpenAI GPT/ }).click();
    await expect(openai.getByRole('radio')).toHaveCount(5); // the built-in models until a key is known

    await testKey(page, 'openai', 'sk-wrong-key', '❌ Fallo');
    await expect(openai).toContainText('5 modelos');
    await testKey(page, 'openai', OPENAI_KEY, '✅ OK');
    await expect(openai).toContainText('2 modelos');
    await expect(openai.getByRole('radio').locator('strong')).toHaveText(['GPT-4o', 'GPT-4.1 nano']);
    await expect(openai.getByRole('radio', { name: /GPT-4\.1 nano/ })).toContainText('🔥 Recomendado');
    const asked = server.requests('openai.models').map((r) => r.headers.authorization);
    expect(asked).toEqual(['Bearer sk-wrong-key', `Bearer ${OPENAI_KEY}`, `Bearer ${OPENAI_KEY}`]);

    await openai.getByRole('radio', { name: /GPT-4\.1 nano/ }).click();
    await openai.getByRole('button', { name: 'Fijar Principal' }).click();
    await expect(openai.getByRole('button', { name: '✅ ¡Principal!' })).toBeVisible();
    await expect(openai.getByRole('button', { name: '✅ Principal y Activo' })).toBeVisible({ timeout: 6000 });
    await expect(openai).toContainText('✓ ACTIVO');
    await keepScreenshot(page, 'cloud-providers-openai');

    const file = JSON.parse(readFileSync(path.join(ws.home, '.quillfencode', 'ai_config.json'), 'utf8'));
    expect(file).toEqual({ provider: 'openai', name: 'OpenAI', baseUrl: server.url, model: 'gpt-4.1-nano', apiKey: '__keychain__' });
    expect(keyring('ai_api_key')).toBe(OPENAI_KEY);

    // Shown again, the screen takes the key from the keychain for the active provider and lists
    // its models with it.
    await page.reload();
    await openPremium(page);
    await expect(card(page, 'openai')).toContainText('2 modelos');
    await card(page, 'openai').getByRole('button', { name: /OpenAI GPT/ }).click();
    await expect(card(page, 'openai').getByLabel('API Key:')).toHaveValue(OPENAI_KEY);
  });

  test('a Gemini key is tested in the key query and its content models listed without their prefix', async ({ page }) => {
    server.setModels('gemini', ['gemini-2.5-pro', 'gemini-2.0-flash-lite', { name: 'text-embedding-004', methods: ['embedContent'] }]);
    await openPremium(page);
    const gemini = card(page, 'gemini');
    await gemini.getByRole('button', { name: /Google Gemini/ }).click();
    await testKey(page, 'gemini', 'AIza-wrong', '❌ Fallo');
    await testKey(page, 'gemini', GEMINI_KEY, '✅ OK');
    await expect(gemini.getByRole('radio').locator('strong')).toHaveText(['Gemini 2.5 Pro', 'Gemini 2.0 flash lite']);
    await expect(gemini.getByRole('radio', { name: /flash lite/ })).toContainText('ctx: 1M');
    expect(server.requests('gemini.models').map((r) => r.query.key)).toEqual(['AIza-wrong', GEMINI_KEY, GEMINI_KEY]);
    await keepScreenshot(page, 'cloud-providers-gemini');
  });

  test('"+ Multiplexar" without a key alerts; with one the provider joins the orchestrator', async ({ page }) => {
    await openPremium(page);
    const mistral = card(page, 'mistral');
    await mistral.getByRole('button', { name: /Mistral AI/ }).click();
    const alerts: string[] = [];
    page.once('dialog', (dialog) => {
      alerts.push(dialog.message());
      void dialog.dismiss();
    });
    await mistral.getByRole('button', { name: '+ Multiplexar' }).click();
    await expect.poll(() => alerts).toEqual(['Por favor, ingresa una API Key para este proveedor antes de multiplexarlo.']);
    await expect(mistral.getByRole('button', { name: '+ Multiplexar' })).toBeVisible();

    await mistral.getByLabel('API Key:').fill(MISTRAL_KEY);
    await mistral.getByRole('button', { name: '+ Multiplexar' }).click();
    await expect(mistral.getByRole('button', { name: '✓ Multiplexado' })).toHaveAttribute('title', 'Quitar del orquestador');
  });

  test('routing keys are saved and read back through the settings tab, an empty save removes one, an old local copy is moved once', async ({ page }) => {
    await page.evaluate((key) => localStorage.setItem('kelt_groq_key', key), LEGACY_KEY);
    const openTab = async () => {
      await page.getByRole('button', { name: 'Configuración' }).click();
      await page.getByRole('dialog').getByRole('tab', { name: 'Proveedores Cloud' }).click();
      return page.getByTestId('routing-keys-tab');
    };
    let tab = await openTab();
    await expect(tab.getByRole('heading', { name: 'Proveedores Cloud Opcionales' })).toBeVisible();
    await expect(tab.getByLabel('Groq', { exact: true })).toHaveValue(LEGACY_KEY);
    expect(keyring('kelt_groq_key')).toBe(LEGACY_KEY);
    expect(await page.evaluate(() => localStorage.getItem('kelt_groq_key'))).toBeNull();

    await tab.getByLabel('Anthropic (Claude)').fill(ROUTING_KEY);
    await tab.locator('[data-provider="anthropic"]').getByRole('button', { name: 'Guardar' }).click();
    await expect(tab.locator('[data-provider="anthropic"]').getByRole('status')).toHaveText('✓ Guardada');
    expect(keyring('kelt_anthropic_key')).toBe(ROUTING_KEY);
    await keepScreenshot(page, 'cloud-providers-routing-tab');

    await page.reload();
    tab = await openTab();
    await expect(tab.getByLabel('Anthropic (Claude)')).toHaveValue(ROUTING_KEY);
    await expect(tab.getByLabel('Groq', { exact: true })).toHaveValue(LEGACY_KEY);

    await tab.getByLabel('Anthropic (Claude)').fill('');
    await tab.locator('[data-provider="anthropic"]').getByRole('button', { name: 'Guardar' }).click();
    await expect(tab.locator('[data-provider="anthropic"]').getByRole('status')).toHaveText('✓ Eliminada');
    expect(keyring('kelt_anthropic_key')).toBe('');
    // Saving the empty field again finds nothing to remove, and that is no error.
    await tab.locator('[data-provider="anthropic"]').getByRole('button', { name: 'Guardar' }).click();
    await expect(tab.locator('[data-provider="anthropic"]').getByRole('status')).toHaveText('✓ Eliminada');
  });

  test('in English: the screen, the multiplex alert and the routing-key tab follow the language switch', async ({ page }) => {
    await openPremium(page);
    await switchLanguage(page, '🇺🇸 English (US)');
    await expect(page.getByRole('heading', { level: 1 })).toContainText('Premium Integration — Frontier Models 2026');
    await expect(page.getByTestId('cloud-setup').getByRole('columnheader')).toHaveText(['Provider', 'Best Model', 'Context', 'Strength', 'Privacy']);
    await expect(page.getByRole('row', { name: /DeepSeek/ })).toHaveText(/Price\/quality \+ CoT🇨🇳 Low$/);
    const mistral = card(page, 'mistral');
    await expect(mistral.getByRole('button', { name: /Mistral AI/ })).toContainText(/\d+ models/);
    await mistral.getByRole('button', { name: /Mistral AI/ }).click();
    await expect(mistral.getByText('Model to use:')).toBeVisible();
    await expect(mistral).toContainText('European lab with servers in the EU and GDPR compliance.');
    await expect(mistral.getByRole('radio', { name: /Codestral/ })).toContainText('Specialised in code, with high-quality completion.');
    await expect(mistral.getByRole('radio', { name: /Codestral/ })).toContainText('💻 Best Code');
    await expect(mistral.getByRole('button', { name: 'Set as Main' })).toBeVisible();
    await expect(mistral.getByRole('button', { name: 'Test' })).toBeVisible();
    const alerts: string[] = [];
    page.once('dialog', (dialog) => {
      alerts.push(dialog.message());
      void dialog.dismiss();
    });
    await mistral.getByRole('button', { name: '+ Multiplex' }).click();
    await expect.poll(() => alerts).toEqual(['Please enter an API Key for this provider before multiplexing it.']);
    await expect(mistral.getByRole('button', { name: '+ Multiplex' })).toHaveAttribute('title', 'Add to the multi-model orchestrator');
    await screenshots(page, 'en');

    await page.locator('button[title="Settings"]').click();
    await page.getByRole('dialog').getByRole('tab', { name: /^(Proveedores Cloud|Cloud Providers)$/ }).click();
    const tab = page.getByTestId('routing-keys-tab');
    await expect(tab.getByRole('heading', { name: 'Optional Cloud Providers' })).toBeVisible();
    await expect(tab.locator('[data-provider="groq"]')).toContainText('Free Tier Available');
    const anthropic = tab.locator('[data-provider="anthropic"]');
    await tab.getByLabel('Anthropic (Claude)').fill(ROUTING_KEY);
    await anthropic.getByRole('button', { name: 'Save' }).click();
    await expect(anthropic.getByRole('status')).toHaveText('✓ Saved');
    expect(keyring('kelt_anthropic_key')).toBe(ROUTING_KEY);
    await keepScreenshot(page, 'cloud-providers-routing-tab-en');
    await tab.getByLabel('Anthropic (Claude)').fill('');
    await anthropic.getByRole('button', { name: 'Save' }).click();
    await expect(anthropic.getByRole('status')).toHaveText('✓ Removed');
    expect(keyring('kelt_anthropic_key')).toBe('');
    await page.keyboard.press('Escape');

    await switchLanguage(page, '🇪🇸 Español (LA)');
    await expect(page.getByRole('heading', { level: 1 })).toContainText('Integración Premium — Modelos de Vanguardia 2026');
    await screenshots(page, 'es');
  });
});
