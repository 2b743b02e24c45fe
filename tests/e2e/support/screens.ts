// Steps on the account screens, as a user takes them.
import { expect, type Page } from '@playwright/test';

export async function fillLogin(page: Page, email: string, password: string, keepSignedIn = true): Promise<void> {
  await page.getByPlaceholder('Credencial de Acceso (Email)').fill(email);
  await page.getByPlaceholder('Clave de Seguridad').fill(password);
  await page.getByLabel('Mantener sesión abierta').setChecked(keepSignedIn);
}

/** Logs in from "/login" and waits for the sign-in sequence to open the given route. */
export async function logIn(page: Page, email: string, password: string, opts: { keep?: boolean; lands?: string } = {}) {
  await fillLogin(page, email, password, opts.keep ?? true);
  await page.getByRole('button', { name: 'Iniciar Ecosistema' }).click();
  await expect(page.getByText('> ENLACE ESTABLECIDO. ACCESO CONCEDIDO.')).toBeVisible();
  await page.waitForURL((u) => u.pathname === (opts.lands ?? '/app'));
}
