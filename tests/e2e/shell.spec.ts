import { expect, keepScreenshot, test } from './support/fixtures';

test('an unknown path lands on the login screen and Back does not return to it', async ({ page, plainHost: host }) => {
  await page.goto(host.url + '/register');
  await page.goto(host.url + '/no/such/screen');
  await page.waitForURL((u) => u.pathname === '/login');
  await expect(page.getByRole('button', { name: 'Iniciar Ecosistema' })).toBeVisible();
  await page.goBack();
  await page.waitForURL((u) => u.pathname === '/register');
  await expect(page.getByText('Inicializar Cuenta')).toBeVisible();
});

test('a plain browser runs in web mode with the inert bridge', async ({ page, plainHost: host }) => {
  await page.goto(host.url + '/login');
  const bridge = await page.evaluate(async () => {
    const h = (window as unknown as { __KELT_HOST__?: { isMock?: boolean; invoke(c: string): Promise<unknown> } }).__KELT_HOST__;
    return { isMock: h?.isMock, answer: await h?.invoke('get_home_dir') };
  });
  expect(bridge).toEqual({ isMock: true, answer: null });
});

test('a failure while a screen is drawn shows the recovery panel', async ({ page, plainHost: host }) => {
  {
    // The verification screen reads its query while it is drawn; make that read fail.
    await page.addInitScript(() => {
      const original = URLSearchParams.prototype.get;
      URLSearchParams.prototype.get = function (name: string) {
        if (name === 'email' && location.pathname === '/verify-email') throw new Error('lectura imposible del correo');
        return original.call(this, name);
      };
    });
    const logged: string[] = [];
    page.on('console', (m) => m.type() === 'error' && logged.push(m.text()));
    await page.goto(host.url + '/verify-email?email=x%40y.z');
    await expect(page.getByRole('heading', { name: '⚠️ KELT DUZE sufrió un error inesperado' })).toBeVisible();
    await expect(page.locator('pre')).toHaveText('lectura imposible del correo');
    const colours = await page.evaluate(() => {
      const panel = document.querySelector('.kelt-crash')!;
      const button = panel.querySelector('button')!;
      return [getComputedStyle(panel).backgroundColor, getComputedStyle(panel).color, getComputedStyle(button).backgroundColor];
    });
    expect(colours).toEqual(['rgb(30, 30, 30)', 'rgb(255, 95, 87)', 'rgb(40, 200, 64)']);
    expect(logged.some((t) => t.startsWith('Error capturado por KELT DUZE:'))).toBe(true);
    await keepScreenshot(page, 'error-screen');

    await Promise.all([page.waitForEvent('load'), page.getByRole('button', { name: '🔄 Recargar Aplicación' }).click()]);
    await expect(page.getByRole('heading', { name: '⚠️ KELT DUZE sufrió un error inesperado' })).toBeVisible();
  }
});
