// The administrator's dashboard against the real companion: provider keys, roles, token use and
// request counts, and what a plain user gets instead.
import type { Page } from '@playwright/test';
import { createAccount, type Companion } from './support/companion';
import { expect, keepScreenshot, newEmail, test } from './support/fixtures';
import { logIn } from './support/screens';
import { signedUpUser, tokenFor } from './support/workspace';

/** A call to the companion with a session token, as the interface makes it. */
async function call(companion: Companion, token: string, path: string, init: { method?: string; body?: unknown } = {}) {
  const res = await fetch(companion.url + path, {
    method: init.method ?? 'GET',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: init.body === undefined ? undefined : JSON.stringify(init.body),
  });
  return { status: res.status, text: await res.text() };
}

async function openDashboard(page: Page, hostUrl: string, account: { email: string; password: string }) {
  await page.goto(hostUrl + '/login');
  await logIn(page, account.email, account.password, { lands: '/ceo' });
  await expect(page.getByRole('heading', { name: 'Panel de Administración' })).toBeVisible();
}

const keyState = (page: Page, label: string) =>
  page.locator('.ka-key').filter({ has: page.getByLabel(label, { exact: true }) }).getByTestId('key-state');

test.describe('administrator dashboard', () => {
  test('a saved key shows only its masked tail, in the page and in the service\'s answers', async ({ page, host, companion, ceo }) => {
    const ceoToken = await tokenFor(companion, ceo.email, ceo.password);
    const defaultKey = `sk-e2e-${Date.now().toString(36)}-dflt`;
    const groqKey = `gsk-e2e-${Date.now().toString(36)}-q9z8`;
    try {
      await openDashboard(page, host.url, ceo);
      await expect(page.getByText(`Sesión iniciada como ${ceo.email}`)).toBeVisible();

      await page.getByLabel('Proveedor', { exact: true }).selectOption('openai');
      await page.getByLabel('URL base').fill('https://api.openai.com/v1');
      await page.getByLabel('Modelo').fill('gpt-4o-mini');
      await page.getByLabel('Clave API').fill(defaultKey);
      await page.getByLabel('Groq', { exact: true }).fill(groqKey);
      await page.getByRole('button', { name: 'Guardar cambios' }).click();
      await expect(page.getByText('Configuración guardada.')).toBeVisible();
      await expect(keyState(page, 'Clave API')).toHaveText('••••dflt');
      await expect(keyState(page, 'Groq')).toHaveText('••••q9z8');

      for (const round of ['after saving', 'after a reload']) {
        const shown = await page.evaluate(() => ({
          html: document.documentElement.outerHTML,
          inputs: [...document.querySelectorAll('input')].map((i) => i.value),
          stores: JSON.stringify({ ...localStorage, ...sessionStorage }),
        }));
        for (const key of [defaultKey, groqKey]) {
          expect(JSON.stringify(shown), `${round}: the page holds a raw key`).not.toContain(key);
        }
        await page.reload();
        await expect(keyState(page, 'Groq')).toHaveText('••••q9z8');
      }
      await expect(page.getByLabel('Modelo')).toHaveValue('gpt-4o-mini');
      const answer = await call(companion, ceoToken, '/api/ceo-settings');
      expect(answer.text).not.toContain(groqKey);
      expect(JSON.parse(answer.text).providerKeys.groq).toEqual({ keySet: true, keyTail: '••••q9z8' });

      await page.getByRole('button', { name: 'Quitar la clave de Groq' }).click();
      await expect(page.getByText('Clave de Groq eliminada.')).toBeVisible();
      await expect(keyState(page, 'Groq')).toHaveText('no configurada');
      expect(JSON.parse((await call(companion, ceoToken, '/api/ceo-settings')).text).providerKeys.groq.keySet).toBe(false);
      await keepScreenshot(page, 'ceo-dashboard-providers');
    } finally {
      // The companion is shared by the other suites: leave its provider as it was.
      await call(companion, ceoToken, '/api/ceo-settings', {
        method: 'PUT',
        body: { defaultProvider: { provider: 'ollama', baseUrl: 'http://127.0.0.1:11434', model: 'llama3', apiKey: '' }, providerKeys: { groq: '' } },
      });
    }
  });

  test('a user is made CEO and back from the users table', async ({ page, host, companion, ceo }) => {
    const ceoToken = await tokenFor(companion, ceo.email, ceo.password);
    const email = newEmail('rol');
    await createAccount(companion, email, 'Usuario2024');
    const roleInService = async () =>
      (JSON.parse((await call(companion, ceoToken, '/api/users')).text) as { email: string; role: string }[]).find((u) => u.email === email)?.role;

    await openDashboard(page, host.url, ceo);
    await page.getByRole('tab', { name: 'Usuarios' }).click();
    const role = page.getByLabel(`Rol de ${email}`);
    await expect(role).toHaveValue('USER');
    await expect(page.getByRole('row').filter({ hasText: email })).toContainText('Nunca'); // no login yet

    await role.selectOption('CEO');
    await expect(page.getByText(`Ahora ${email} tiene el rol CEO.`)).toBeVisible();
    expect(await roleInService()).toBe('CEO');
    await keepScreenshot(page, 'ceo-dashboard-users');

    await role.selectOption('USER');
    await expect(page.getByText(`Ahora ${email} tiene el rol USER.`)).toBeVisible();
    expect(await roleInService()).toBe('USER');

    await page.getByRole('button', { name: 'Ir al espacio de trabajo' }).click();
    await page.waitForURL((u) => u.pathname === '/app');
  });

  test('a plain user is sent to the login, and the service refuses the user even with a forged role', async ({ page, host, companion }) => {
    const user = { email: newEmail('nadmin'), password: 'Usuario2024' };
    const token = await signedUpUser(companion, user.email, user.password);
    const refused = await call(companion, token, '/api/ceo-settings');
    expect(refused.status).toBe(403);

    await page.addInitScript(() => localStorage.setItem('kelt_onboarding_completed', 'true'));
    await page.goto(host.url + '/login');
    await logIn(page, user.email, user.password);
    await page.goto(host.url + '/ceo');
    await page.waitForURL((u) => u.pathname === '/login');

    // The route guard reads the stored role only; the service is what keeps the settings closed.
    await page.evaluate(() => localStorage.setItem('kelt_role', 'CEO'));
    await page.goto(host.url + '/ceo');
    await expect(page.getByRole('alert')).toContainText(JSON.parse(refused.text).error);
    await expect(page.getByLabel('Modelo')).toHaveCount(0);
  });

  test('token use and request counts show as tables', async ({ page, host, companion, ceo }) => {
    const user = await signedUpUser(companion, newEmail('cuenta'), 'Usuario2024');
    expect((await call(companion, user, '/api/ceo-settings')).status).toBe(403); // one refused request to count

    await openDashboard(page, host.url, ceo);
    await page.getByRole('tab', { name: 'Tokens' }).click();
    const tokens = page.getByRole('table', { name: 'Tokens' });
    await expect(tokens).toBeVisible();
    await expect(tokens.getByTestId('token-totals')).toBeVisible();
    await page.getByRole('button', { name: '7 días' }).click();
    await expect(page.getByRole('button', { name: '7 días' })).toHaveAttribute('aria-pressed', 'true');
    await expect(tokens.getByTestId('token-totals')).toBeVisible();

    await page.getByRole('tab', { name: 'Analytics' }).click();
    const endpoints = page.getByRole('table', { name: 'Peticiones por endpoint' });
    await expect(endpoints).toBeVisible();
    const refusedRow = endpoints.getByTestId('endpoint-row').filter({ hasText: 'GET /api/ceo-settings' });
    await expect(refusedRow.getByRole('cell').nth(1)).not.toHaveText('0'); // its 4xx count
    await expect(page.getByRole('list').getByRole('listitem').first()).toBeVisible();
    await keepScreenshot(page, 'ceo-dashboard-analytics');
  });
});
