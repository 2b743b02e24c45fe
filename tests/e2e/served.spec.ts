import { expect, test } from './support/fixtures';
import { logIn } from './support/screens';
import { startServedHost, type ServedHost } from './support/served_host';

test.describe('served by kelt-code', () => {
  let served: ServedHost;
  test.beforeAll(async ({ companion }) => {
    served = await startServedHost({ companionUrl: companion.url });
  });
  test.afterAll(async () => {
    await served?.close();
  });

  test('the interface runs with the host bridge and signs in against the companion', async ({ page, ceo }) => {
    await page.goto(served.startUrl);
    await page.waitForURL((u) => u.pathname === '/login');
    const host = await page.evaluate(async () => {
      const h = (window as unknown as { __KELT_HOST__: { mode: string; isMock?: boolean; invoke(c: string): Promise<unknown> } }).__KELT_HOST__;
      return { mode: h.mode, isMock: h.isMock ?? false, home: await h.invoke('get_home_dir') };
    });
    expect(host.mode).toBe('served');
    expect(host.isMock).toBe(false);
    expect(typeof host.home).toBe('string');
    await logIn(page, ceo.email, ceo.password, { lands: '/ceo' });
  });
});
