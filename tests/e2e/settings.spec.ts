import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Locator, Page } from '@playwright/test';
import type { ModelServer } from '../fixtures/model-server/server.mjs';
import { startModelServer, writeAiRecord } from './support/assistant';
import { expect, keepScreenshot, newEmail, test } from './support/fixtures';
import { explorerRow, openSignedIn, signedUpUser, startWorkspaceHost, tab, tokenFor, type Workspace } from './support/workspace';

type HostBridge = { __KELT_HOST__: { invoke(command: string, args: object): Promise<unknown> } };

const dialog = (page: Page) => page.getByRole('dialog');
const tabButton = (page: Page, name: string | RegExp) => dialog(page).getByRole('tab', { name });

async function openSettings(page: Page): Promise<Locator> {
  await page.getByRole('button', { name: 'Configuración', exact: true }).click();
  await expect(dialog(page)).toContainText('Configuración Global');
  return dialog(page);
}

/** Every file below a folder, for looking for a secret that must not be there. */
function filesBelow(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return filesBelow(full);
    return entry.isFile() && statSync(full).size < 5_000_000 ? [full] : [];
  });
}

test.describe('settings dialog', () => {
  let ws: Workspace;
  let token: string;
  const user = { email: newEmail('settings'), password: 'Ajustes2024' };

  test.beforeAll(async ({ companion, ceo }) => {
    void ceo;
    ws = await startWorkspaceHost(companion);
    token = await signedUpUser(companion, user.email, user.password);
  });
  test.afterAll(async () => {
    await ws?.close();
  });

  test('tabs in both languages; overlay, Escape and Tab keep to the dialog', async ({ page }) => {
    await openSignedIn(page, ws, token);
    const box = await openSettings(page);
    await expect(tabButton(page, 'Idioma')).toHaveAttribute('aria-selected', 'true');
    await expect(box.getByRole('button', { name: '🇪🇸 Español (LA)' })).toHaveAttribute('aria-pressed', 'true');

    // Focus is inside, and Tab never leaves the dialog.
    for (let i = 0; i < 12; i++) {
      expect(await page.evaluate(() => !!document.activeElement?.closest('[role="dialog"]'))).toBe(true);
      await page.keyboard.press('Tab');
    }
    await page.keyboard.press('Shift+Tab');
    expect(await page.evaluate(() => !!document.activeElement?.closest('[role="dialog"]'))).toBe(true);

    const tabs: [string, string, string][] = [
      ['Idioma', 'Language', 'lang'],
      ['Cuenta', 'Account', 'account'],
      ['Proveedores Cloud', 'Proveedores Cloud', 'providers'],
      ['Privacidad', 'Privacy', 'privacy'],
      ['Acerca de', 'About', 'about'],
      ['MCP (Avanzado)', 'MCP (Advanced)', 'mcp'],
    ];
    for (const [es, , name] of tabs) {
      await tabButton(page, es).click();
      await keepScreenshot(page, `settings-${name}-es`);
    }
    await tabButton(page, 'Acerca de').click();
    await expect(box).toContainText('Versión 1.0.0-beta');
    await expect(box.getByTestId('licences')).toContainText('react-router');
    await tabButton(page, 'Idioma').click();
    await box.getByRole('button', { name: '🇺🇸 English (US)' }).click();
    await expect(box).toContainText('Global Settings');
    await expect(box).toContainText('Language Settings');
    await expect(box.getByRole('button', { name: '🇺🇸 English (US)' })).toHaveAttribute('aria-pressed', 'true');
    for (const [, en, name] of tabs) {
      await tabButton(page, en).click();
      await keepScreenshot(page, `settings-${name}-en`);
    }
    await expect(box).toContainText('MCP Credentials Manager (Vault)');
    await tabButton(page, 'Language').click();
    await box.getByRole('button', { name: '🇪🇸 Español (LA)' }).click();
    await expect(box).toContainText('Ajustes de Idioma');
    await expect(box).not.toContainText('Language Settings');

    // A click inside keeps the dialog; Escape closes it; reopening starts on the language tab.
    await tabButton(page, 'Acerca de').click();
    await box.getByText('Versión 1.0.0-beta').click();
    await expect(box).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(dialog(page)).toHaveCount(0);
    await openSettings(page);
    await expect(tabButton(page, 'Idioma')).toHaveAttribute('aria-selected', 'true');
    await page.getByTestId('settings-overlay').click({ position: { x: 5, y: 5 } });
    await expect(dialog(page)).toHaveCount(0);
  });

  test('a narrow window: the dialog fills it and the tabs form a row', async ({ page }) => {
    await openSignedIn(page, ws, token);
    await page.setViewportSize({ width: 700, height: 800 });
    const box = await openSettings(page);
    const frame = (await box.boundingBox())!;
    expect([frame.x, frame.y, frame.width, frame.height]).toEqual([0, 0, 700, 800]);
    const first = (await tabButton(page, 'Idioma').boundingBox())!;
    const last = (await tabButton(page, 'Acerca de').boundingBox())!;
    expect(Math.abs(first.y - last.y)).toBeLessThan(2);
    await keepScreenshot(page, 'settings-narrow');
  });

  test('e-mail change: a wrong code leaves "error", the mailed code changes the address', async ({ page, companion }) => {
    const own = { email: newEmail('mail-change'), password: 'Correo2024' };
    await openSignedIn(page, ws, await signedUpUser(companion, own.email, own.password));
    const box = await openSettings(page);
    await tabButton(page, 'Cuenta').click();
    await expect(box.getByTestId('current-email')).toHaveText(own.email);

    const change = box.getByTestId('email-change');
    const address = change.getByPlaceholder('Nuevo correo electrónico');
    const button = change.getByRole('button');
    const newAddress = newEmail('moved');
    await expect(button).toBeDisabled();
    await address.fill(newAddress);
    await button.click();
    await expect(change).toHaveAttribute('data-state', 'waiting_code');
    await expect(button).toHaveText('Verificar y Cambiar');
    await expect(address).not.toBeEditable();
    const code = await companion.latestCode(own.email);
    const wrong = code.slice(0, 5) + String((Number(code[5]) + 1) % 10);
    await change.getByPlaceholder('Código recibido al correo actual').fill(wrong);
    await button.click();
    await expect(change).toHaveAttribute('data-state', 'error');
    await expect(address).toBeEditable();
    await expect(button).toHaveText('Solicitar Cambio');
    await expect(change).not.toContainText('¡Correo actualizado con éxito!');
    await expect(box.getByTestId('current-email')).toHaveText(own.email);

    await button.click();
    await expect(change).toHaveAttribute('data-state', 'waiting_code');
    await change.getByPlaceholder('Código recibido al correo actual').fill(await companion.latestCode(own.email));
    await button.click();
    await expect(change).toHaveText(/¡Correo actualizado con éxito!/);
    await expect(change.getByRole('textbox')).toHaveCount(0);
    await expect(box.getByTestId('current-email')).toHaveText(newAddress);
    await tokenFor(companion, newAddress, own.password); // the service now knows the new address
  });

  test('password change with the mailed code; Enter in the new password sends nothing', async ({ page, companion }) => {
    const own = { email: newEmail('pw-change'), password: 'Clave2024a' };
    await openSignedIn(page, ws, await signedUpUser(companion, own.email, own.password));
    const box = await openSettings(page);
    await tabButton(page, 'Cuenta').click();
    const change = box.getByTestId('password-change');
    const password = change.getByPlaceholder('Nueva contraseña');
    await expect(password).toHaveAttribute('autocomplete', 'new-password');
    let requests = 0;
    page.on('request', (r) => r.url().includes('/api/request-password-change') && requests++);
    await password.fill('NuevaClave2025');
    await password.press('Enter');
    await page.waitForTimeout(300);
    expect(requests).toBe(0);
    await expect(change).toHaveAttribute('data-state', 'idle');

    const sent = page.waitForRequest((r) => r.url().includes('/api/request-password-change'));
    await change.getByRole('button').click();
    expect((await sent).postData()).toBeNull(); // the password travels only with the code
    await expect(change).toHaveAttribute('data-state', 'waiting_code'); // the mail is written by now
    await change.getByPlaceholder('Código recibido al correo').fill(await companion.latestCode(own.email));
    await change.getByRole('button', { name: 'Verificar y Cambiar' }).click();
    await expect(change).toHaveText(/¡Contraseña actualizada con éxito!/);
    await tokenFor(companion, own.email, 'NuevaClave2025');
    await expect(tokenFor(companion, own.email, own.password)).rejects.toThrow(/login failed/);
  });

  test('the account cannot be loaded without the companion: no made-up address', async ({ page }) => {
    await openSignedIn(page, ws, token);
    await page.route('**/api/auth/me', (route) => route.abort('connectionrefused'));
    const box = await openSettings(page);
    await tabButton(page, 'Cuenta').click();
    await expect(box.getByTestId('account-unavailable')).toHaveText('No se pudo cargar la cuenta.');
    await expect(box.getByTestId('account-card')).toContainText('Modo sin conexión o error de red');
    await expect(box.getByTestId('account-card')).not.toContainText('@');
    await keepScreenshot(page, 'settings-account-offline');

    await page.unroute('**/api/auth/me');
    await box.getByRole('button', { name: 'Reintentar' }).click();
    await expect(box.getByTestId('current-email')).toHaveText(user.email);
  });

  test("the privacy tab lists the open project's command rules and removes one", async ({ page }) => {
    const rulesFile = path.join(ws.home, '.quillfencode/command_rules.json');
    mkdirSync(path.dirname(rulesFile), { recursive: true });
    writeFileSync(rulesFile, JSON.stringify({ projects: { [ws.project]: ['npm test', 'git status'], '/otro/proyecto': ['ls'] } }));
    await openSignedIn(page, ws, token);
    const box = await openSettings(page);
    await tabButton(page, 'Privacidad').click();
    const rules = box.getByTestId('command-rules');
    await expect(rules.getByRole('listitem')).toHaveText(['npm test', 'git status']);
    await rules.getByRole('button', { name: 'Quitar regla: npm test' }).click();
    await expect(rules.getByRole('listitem')).toHaveText(['git status']);
    expect(JSON.parse(readFileSync(rulesFile, 'utf8'))).toEqual({ projects: { [ws.project]: ['git status'], '/otro/proyecto': ['ls'] } });
  });

  test('logout forgets the session and shows the login', async ({ page, companion }) => {
    await openSignedIn(page, ws, await signedUpUser(companion, newEmail('bye'), 'Salida2024'));
    const box = await openSettings(page);
    await tabButton(page, 'Cuenta').click();
    await box.getByRole('button', { name: 'Cerrar Sesión' }).click();
    await expect(page).toHaveURL(/\/login$/);
    const kept = await page.evaluate(() => [localStorage.getItem('kelt_token'), sessionStorage.getItem('kelt_token')]);
    expect(kept).toEqual([null, null]);
  });

  test('the vault keeps a token in the keyring only; inactive and removed servers', async ({ page }) => {
    await openSignedIn(page, ws, token);
    const box = await openSettings(page);
    await tabButton(page, 'MCP (Avanzado)').click();
    await expect(box).toContainText('No hay credenciales MCP guardadas.');
    const name = box.getByPlaceholder('Nombre (ej. Mi Stripe)');
    const url = box.getByPlaceholder('URL (ws://... o http://...)');
    const tokenField = box.getByPlaceholder('API Key / Token (opcional)');
    const save = box.getByRole('button', { name: 'Guardar en Bóveda' });

    await name.fill('Mi Stripe');
    await expect(save).toBeDisabled(); // no address: nothing can be registered
    await url.fill('javascript:alert(1)');
    await expect(save).toBeDisabled();
    await expect(box).toContainText('"stdio:"');

    const secret = `sk_live_${Date.now().toString(36)}_vaultcheck`;
    await url.fill('wss://mcp.example.test/stripe');
    await tokenField.fill(secret);
    await save.click();
    await expect(name).toHaveValue('');
    await expect(tokenField).toHaveValue('');
    const row = box.getByTestId('vault-server').filter({ hasText: 'Mi Stripe' });
    await expect(row).toContainText('wss://mcp.example.test/stripe');
    await expect(row.getByTitle('Token Guardado')).toBeVisible();

    await name.fill('Memoria local');
    await url.fill('stdio: npx -y @modelcontextprotocol/server-memory');
    await save.click();
    await expect(box.getByTestId('vault-server')).toHaveCount(2);
    await keepScreenshot(page, 'settings-vault');

    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('kelt_mcp_servers') ?? '[]') as { id: string; name: string }[]);
    const id = stored.find((s) => s.name === 'Mi Stripe')!.id;
    expect(id).toMatch(/^\d{13}$/);
    const inKeyring = await page.evaluate(
      (account) => (window as unknown as HostBridge).__KELT_HOST__.invoke('get_secure_credential', { account }),
      id,
    );
    expect(inKeyring).toBe(secret);
    const webStores = await page.evaluate(() => JSON.stringify([{ ...localStorage }, { ...sessionStorage }]));
    expect(webStores).not.toContain(secret);
    const leaks = filesBelow(ws.home).filter((file) => readFileSync(file).includes(secret));
    expect(leaks).toEqual([]);

    // Inactive keeps its place; removing forgets the token too.
    await row.getByRole('checkbox').uncheck();
    await expect(row).toContainText('Inactivo');
    await expect(box.getByTestId('vault-server').first()).toContainText('Mi Stripe');
    await row.getByRole('button', { name: /Eliminar/ }).click();
    await expect(box.getByTestId('vault-server')).toHaveCount(1);
    const after = await page.evaluate(
      (account) => (window as unknown as HostBridge).__KELT_HOST__.invoke('get_secure_credential', { account }),
      id,
    );
    expect(after).toBe(''); // a missing item reads as the empty string
    await box.getByTestId('vault-server').getByRole('button', { name: /Eliminar/ }).click();
    await expect(box).toContainText('No hay credenciales MCP guardadas.');
  });

  test('skills store: search and categories; install and uninstall change "Habilidades Activas:"', async ({ page }) => {
    await openSignedIn(page, ws, token);
    await expect(page.getByTestId('active-skills')).toHaveCount(0);
    await page.getByRole('button', { name: /Sistema/ }).click();
    await page.getByRole('button', { name: /MCP Store/ }).click();
    const store = page.getByTestId('skills-store');
    await expect(store).toContainText('AI Skills Store');
    await expect(store.getByTestId('skill-card')).toHaveCount(8);
    await keepScreenshot(page, 'skills-store');
    const width = (await store.getByTestId('skill-card').first().boundingBox())!.width;
    expect(width).toBeGreaterThanOrEqual(280);

    const search = store.getByPlaceholder('Buscar habilidades (ej. Postgres, Figma)...');
    await expect(search).toBeFocused();
    await search.fill('figma');
    await expect(store.getByTestId('skill-card')).toHaveCount(1);
    await store.getByRole('button', { name: 'Ingeniería / DevOps' }).click();
    await expect(store.getByTestId('skill-card')).toHaveCount(0);
    await search.fill('');
    await expect(store.getByTestId('skill-card')).toHaveText([/Full-Stack App Scaffolder/, /Mobile React Native Builder/]);

    const mobile = store.locator('[data-skill="mcp-mobile-builder"]');
    await mobile.getByRole('button', { name: 'Instalar Habilidad' }).focus();
    await page.keyboard.press('Enter');
    await expect(mobile.getByRole('button')).toHaveText(/Desinstalar Habilidad/);
    await keepScreenshot(page, 'skills-store-installed');
    await page.keyboard.press('Escape');
    await expect(store).toHaveCount(0);

    const line = page.getByTestId('active-skills');
    await expect(line).toContainText('Habilidades Activas:');
    await expect(line).toContainText('Mobile React Native Builder');
    await keepScreenshot(page, 'chat-active-skills');

    await page.getByRole('button', { name: /MCP Store/ }).click(); // the system group is still open
    await page.locator('[data-skill="mcp-mobile-builder"]').getByRole('button', { name: 'Desinstalar Habilidad' }).click();
    await page.getByRole('button', { name: 'Cerrar Tienda' }).click();
    await expect(page.getByTestId('active-skills')).toHaveCount(0);
  });
});

test.describe('privacy', () => {
  let ws: Workspace;
  let server: ModelServer;
  let token: string;
  const model = 'qwen2.5-coder:7b';

  test.beforeAll(async ({ companion, ceo }) => {
    void ceo;
    server = await startModelServer();
    ws = await startWorkspaceHost(companion, { 'src/calc.ts': 'export function total(items: number[]) {\n  let sum = 0;\n  \n  \n}\n' });
    token = await signedUpUser(companion, newEmail('privacy'), 'Privado2024');
  });
  test.afterAll(async () => {
    await ws?.close();
    await server?.close();
  });

  test('turning telemetry sharing off stops the reports of accepted suggestions', async ({ page }) => {
    server.reset().setModels('ollama', [model]);
    writeAiRecord(ws, { provider: 'ollama', name: 'Ollama (Local)', baseUrl: server.url, model, apiKey: '' });
    const reports: string[] = [];
    page.on('request', (r) => r.method() === 'POST' && r.url().includes('/api/loop/telemetry') && reports.push(r.postData() ?? ''));
    await openSignedIn(page, ws, token);
    await expect(page.getByTestId('chat-box')).toContainText('Conectado con Ollama (Local)');
    await page.getByRole('button', { name: /Desarrollo/ }).click();
    await page.getByRole('button', { name: /^\s*Workspace/ }).click();
    await explorerRow(page, ws.file('src')).click();
    await explorerRow(page, ws.file('src/calc.ts')).click();
    await expect(tab(page, ws.file('src/calc.ts'))).toBeVisible();

    const acceptSuggestion = async (line: number, typed: string, rest: string) => {
      server.script('ollama.generate', { content: rest });
      await page.locator('.cm-line').nth(line).click();
      await page.keyboard.press('End');
      await page.keyboard.type(typed);
      await expect(page.locator('.cm-ghost-suggestion')).toHaveText(rest);
      await page.keyboard.press('Tab');
      await expect(page.locator('.cm-ghost-suggestion')).toHaveCount(0);
    };

    await acceptSuggestion(2, 're', 'turn sum;');
    // Typing on past a suggestion may report it rejected first; the accepted one must follow.
    await expect.poll(() => reports.map((r) => JSON.parse(r) as { action: string; text: string; model: string }).at(-1)).toMatchObject({
      action: 'accepted',
      text: 'turn sum;',
      model,
    });
    const sentWhileSharing = reports.length;

    const box = await openSettings(page);
    await tabButton(page, 'Privacidad').click();
    await expect(box).toContainText('Privacidad y Telemetría');
    const share = box.getByRole('checkbox', { name: 'Compartir métricas de Loop Engineering' });
    await expect(share).toBeChecked();
    await share.uncheck();
    await page.keyboard.press('Escape');

    await acceptSuggestion(3, 're', 'turn 0;');
    await page.waitForTimeout(700); // a report would have gone out by now
    expect(reports).toHaveLength(sentWhileSharing);
  });
});
