import { chromium } from '@playwright/test';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchOptions } from './support/browser';
import { createAccount } from './support/companion';
import { expect, keepScreenshot, LISTED_STORAGE_KEYS, newEmail, storageKeys, test } from './support/fixtures';
import { fillLogin, logIn } from './support/screens';
import { closedPort, startStaticHost } from './support/static_server';

test('a new user registers, verifies with the mailed code and signs in', async ({ page, host, companion }) => {
  // A "+" in the address must survive the trip through the verification route's query.
  const email = newEmail('ana+nueva');
  const password = 'clave1234';
  await page.goto(host.url + '/register');
  await page.getByPlaceholder('Nombre', { exact: true }).fill('Ana');
  await page.getByPlaceholder('Apellido').fill('Pérez');
  await page.getByPlaceholder('Seudónimo (Alias)').fill('anap');
  await page.getByPlaceholder('Correo Corporativo / Personal').fill(email);
  await page.getByPlaceholder('Clave Alfanumérica Segura').fill(password);
  await page.getByRole('button', { name: 'Crear Cuenta' }).click();
  await expect(page.getByText('Cuenta creada. Revisa tu correo para verificar.')).toBeVisible();

  await page.waitForURL((u) => u.pathname === '/verify-email');
  // The address changes before the new screen replaces the old one, which has an Email field too.
  await expect(page.getByRole('heading', { name: 'Autenticación de Terminal' })).toBeVisible();
  await expect(page.getByPlaceholder('Email')).toHaveValue(email);
  await page.getByPlaceholder('0 0 0 0 0 0').fill(await companion.latestCode(email));
  await page.getByRole('button', { name: 'Confirmar Identidad' }).click();
  await expect(page.getByText('IDENTIDAD CONFIRMADA. Redirigiendo...')).toBeVisible();

  await page.waitForURL((u) => u.pathname === '/login');
  await fillLogin(page, email, password);
  await page.getByRole('button', { name: 'Iniciar Ecosistema' }).click();
  await expect(page.getByText('> VERIFICANDO PRIVILEGIOS: [ROL USER]')).toBeVisible();
  await page.waitForURL((u) => u.pathname === '/app');

  const stores = await page.evaluate(() => ({
    token: localStorage.getItem('kelt_token'),
    role: localStorage.getItem('kelt_role'),
    windowToken: sessionStorage.getItem('kelt_token'),
  }));
  expect(stores.token).toBeTruthy();
  expect(stores.role).toBe('USER');
  expect(stores.windowToken).toBeNull();
  const keys = await storageKeys(page);
  expect([...keys.local, ...keys.session].every((k) => LISTED_STORAGE_KEYS.includes(k))).toBe(true);
});

test('"Mantener sesión abierta" decides whether the session outlives the browser', async ({ host, companion }) => {
  const email = newEmail();
  const password = 'Persistente9';
  await createAccount(companion, email, password);

  for (const keep of [true, false]) {
    const profile = mkdtempSync(path.join(os.tmpdir(), 'kelt-e2e-profile-'));
    try {
      let context = await chromium.launchPersistentContext(profile, launchOptions);
      let page = context.pages()[0] ?? (await context.newPage());
      await page.goto(host.url + '/login');
      await logIn(page, email, password, { keep });
      const where = await page.evaluate(() => [!!localStorage.getItem('kelt_token'), !!sessionStorage.getItem('kelt_token')]);
      expect(where).toEqual([keep, !keep]);
      await context.close();

      context = await chromium.launchPersistentContext(profile, launchOptions);
      page = context.pages()[0] ?? (await context.newPage());
      await page.goto(host.url + '/app');
      await page.waitForURL((u) => u.pathname === (keep ? '/app' : '/login'));
      await context.close();
    } finally {
      rmSync(profile, { recursive: true, force: true });
    }
  }
});

test('a wrong password shows the service\'s own refusal and leaves the form usable', async ({ page, host, companion, ceo }) => {
  const refusal = await fetch(companion.url + '/api/login', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: ceo.email, password: 'noEsLaClave1' }),
  }).then((r) => r.json() as Promise<{ error: string }>);
  expect(refusal.error).toBeTruthy();

  await page.goto(host.url + '/login');
  await fillLogin(page, ceo.email, 'otraClave22');
  await page.getByRole('button', { name: 'Iniciar Ecosistema' }).click();
  await expect(page.getByRole('alert')).toHaveText(refusal.error);
  await expect(page.getByRole('button', { name: 'Iniciar Ecosistema' })).toBeEnabled();
  await expect(page.getByPlaceholder('Clave de Seguridad')).toBeEditable();
  expect(page.url()).toBe(host.url + '/login');
  expect(await page.evaluate(() => localStorage.length + sessionStorage.length)).toBe(0);
});

test('an unreachable service is reported on every account screen', async ({ page }) => {
  const offline = await startStaticHost({ companionUrl: `http://127.0.0.1:${await closedPort()}` });
  try {
    await page.goto(offline.url + '/login');
    await keepScreenshot(page, 'login');
    await fillLogin(page, 'nadie@kelt.test', 'clave1234');
    await page.getByRole('button', { name: 'Iniciar Ecosistema' }).click();
    await expect(page.getByRole('alert')).toHaveText('Fallo en la sincronización con el núcleo central.');
    await keepScreenshot(page, 'login-unreachable');

    await page.getByRole('button', { name: '¿Olvidaste tu clave?' }).click();
    const box = page.getByRole('dialog');
    await box.getByPlaceholder('Credencial (Email)').fill('nadie@kelt.test');
    await box.getByRole('button', { name: 'Solicitar Clave Maestra' }).click();
    await expect(box.getByText('Fallo en la comunicación con el núcleo central.')).toBeVisible();
    await box.getByRole('button', { name: '← Volver' }).click();
    await expect(box).toBeHidden();

    const screens: [string, (p: typeof page) => Promise<void>, string][] = [
      ['/register', async (p) => {
        await p.getByPlaceholder('Nombre', { exact: true }).fill('A');
        await p.getByPlaceholder('Apellido').fill('B');
        await p.getByPlaceholder('Seudónimo (Alias)').fill('c');
        await p.getByPlaceholder('Correo Corporativo / Personal').fill('nadie@kelt.test');
        await p.getByPlaceholder('Clave Alfanumérica Segura').fill('clave1234');
        await p.getByRole('button', { name: 'Crear Cuenta' }).click();
      }, 'Error de conexión.'],
      ['/verify-email?email=nadie%40kelt.test', async (p) => {
        await p.getByPlaceholder('0 0 0 0 0 0').fill('123456');
        await p.getByRole('button', { name: 'Confirmar Identidad' }).click();
      }, 'Error conectando al servidor de seguridad.'],
      ['/forgot-password', async (p) => {
        await p.getByPlaceholder('Credencial (Email)').fill('nadie@kelt.test');
        await p.getByRole('button', { name: 'Solicitar Clave Maestra' }).click();
      }, 'Fallo en la comunicación con el núcleo central.'],
      ['/reset-password?email=nadie%40kelt.test', async (p) => {
        await p.getByPlaceholder('Código de 6 dígitos').fill('123456');
        await p.getByPlaceholder('Nueva Clave Maestra').fill('nueva1234');
        await p.getByRole('button', { name: 'Confirmar Clave' }).click();
      }, 'Error de conexión.'],
    ];
    for (const [route, submit, text] of screens) {
      await page.goto(offline.url + route);
      await submit(page);
      await expect(page.getByText(text)).toBeVisible();
    }
  } finally {
    await offline.close();
  }
});

test('a forgotten password is reset with the mailed code and the new one signs in', async ({ page, host, companion }) => {
  const email = newEmail('olvido');
  await createAccount(companion, email, 'vieja1234');

  await page.goto(host.url + '/login');
  await page.getByRole('button', { name: '¿Olvidaste tu clave?' }).click();
  const box = page.getByRole('dialog');
  await expect(box.getByText('Recuperación de Acceso')).toBeVisible();
  await box.getByPlaceholder('Credencial (Email)').fill(email);
  await box.getByRole('button', { name: 'Solicitar Clave Maestra' }).click();
  await expect(box.locator('.account-message')).not.toBeEmpty();

  await page.waitForURL((u) => u.pathname === '/reset-password');
  await expect(page.getByRole('heading', { name: 'Establecer Nueva Clave' })).toBeVisible();
  await expect(page.getByPlaceholder('Email')).toHaveValue(email);
  await page.getByPlaceholder('Código de 6 dígitos').fill(await companion.latestCode(email));
  await page.getByPlaceholder('Nueva Clave Maestra').fill('nueva5678');
  await page.getByRole('button', { name: 'Confirmar Clave' }).click();
  await expect(page.getByText('CLAVE MAESTRA ACTUALIZADA. Redirigiendo a la Matriz...')).toBeVisible();

  await page.waitForURL((u) => u.pathname === '/login');
  await fillLogin(page, email, 'vieja1234');
  await page.getByRole('button', { name: 'Iniciar Ecosistema' }).click();
  await expect(page.getByRole('alert')).toBeVisible();
  await logIn(page, email, 'nueva5678');
});

test('the forgotten-password screen shows the service\'s message and moves on to the reset', async ({ page, host, companion }) => {
  const email = newEmail('pantalla');
  await createAccount(companion, email, 'clave1234');
  await page.goto(host.url + '/forgot-password');
  await page.getByPlaceholder('Credencial (Email)').fill(email);
  await page.getByRole('button', { name: 'Solicitar Clave Maestra' }).click();
  const message = await fetch(companion.url + '/api/forgot-password', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: 'otra@kelt.test' }),
  }).then((r) => r.json() as Promise<{ message: string }>);
  await expect(page.getByText(message.message)).toBeVisible();
  await page.waitForURL((u) => u.pathname === '/reset-password');
  await expect(page.getByRole('heading', { name: 'Establecer Nueva Clave' })).toBeVisible();
  await expect(page.getByPlaceholder('Email')).toHaveValue(email);
});

test('a CEO login plays the sequence with its role and ends on the dashboard', async ({ page, host, ceo }) => {
  await page.goto(host.url + '/login');
  await fillLogin(page, ceo.email, ceo.password);
  await page.getByRole('button', { name: 'Iniciar Ecosistema' }).click();
  await expect(page.getByRole('button', { name: 'Verificando...' }).or(page.getByTestId('boot-view'))).toBeVisible();
  await expect(page.getByText('> VERIFICANDO PRIVILEGIOS: [ROL CEO]')).toBeVisible();
  await keepScreenshot(page, 'sign-in-sequence');
  await page.waitForURL((u) => u.pathname === '/ceo');
  await expect(page.getByTestId('admin')).toBeVisible();
  expect(await page.evaluate(() => localStorage.getItem('kelt_role'))).toBe('CEO');
});

test('logout clears both stores and the workspace is closed again', async ({ page, host, companion }) => {
  const email = newEmail('salida');
  await createAccount(companion, email, 'clave1234');
  await page.addInitScript(() => localStorage.setItem('kelt_onboarding_completed', 'true')); // no first-run wizard over the bar
  await page.goto(host.url + '/login');
  await logIn(page, email, 'clave1234');
  await page.evaluate(() => {
    sessionStorage.setItem('kelt_token', 'left-behind');
    sessionStorage.setItem('kelt_role', 'USER');
  });
  await page.getByRole('button', { name: 'Cerrar sesión' }).click();
  await page.waitForURL((u) => u.pathname === '/login');
  const left = await page.evaluate(() =>
    ['kelt_token', 'kelt_role'].flatMap((k) => [localStorage.getItem(k), sessionStorage.getItem(k)]),
  );
  expect(left).toEqual([null, null, null, null]);
  await page.goto(host.url + '/app');
  await page.waitForURL((u) => u.pathname === '/login');
});
