// Fixtures shared by the suites: the real companion on a temporary database (one per worker,
// with its first account, the CEO, already created) and the built interface served against it.
import { test as base, type Page } from '@playwright/test';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { companionBinary, createAccount, hasCompanion, startCompanion, type Companion } from './companion';
import { SCREENS_DIR } from './paths';
import { startStaticHost, type StaticHost } from './static_server';

export interface Account {
  email: string;
  password: string;
}

interface WorkerFixtures {
  /** The interface with no companion behind it. */
  plainHost: StaticHost;
  companion: Companion;
  ceo: Account;
  host: StaticHost;
}

let counter = 0;
/** A fresh address per call, so tests never share an account by accident. */
export function newEmail(tag = 'user'): string {
  return `${tag}.${Date.now().toString(36)}${(counter++).toString(36)}@kelt.test`;
}

export const test = base.extend<object, WorkerFixtures>({
  plainHost: [
    async ({}, use) => {
      const host = await startStaticHost();
      await use(host);
      await host.close();
    },
    { scope: 'worker' },
  ],
  companion: [
    async ({}, use) => {
      if (!hasCompanion()) throw new Error(`the companion is not built: ${companionBinary()} (set KELT_BUILD_DIR)`);
      const companion = await startCompanion();
      await use(companion);
      await companion.stop();
    },
    { scope: 'worker' },
  ],
  ceo: [
    async ({ companion }, use) => {
      const account = { email: 'ceo@kelt.test', password: 'Fundador2024' };
      await createAccount(companion, account.email, account.password);
      await use(account);
    },
    { scope: 'worker' },
  ],
  host: [
    async ({ companion, ceo }, use) => {
      // The CEO exists before any account the interface creates, so those are plain users.
      void ceo;
      const host = await startStaticHost({ companionUrl: companion.url });
      await use(host);
      await host.close();
    },
    { scope: 'worker' },
  ],
});

export { expect } from '@playwright/test';

/** Screenshots kept for people to look at (tests/e2e/artifacts/screens). */
export async function keepScreenshot(page: Page, name: string): Promise<void> {
  mkdirSync(SCREENS_DIR, { recursive: true });
  await page.screenshot({ path: path.join(SCREENS_DIR, `${name}.png`) });
}

export const LISTED_STORAGE_KEYS = [
  'kelt_token',
  'kelt_role',
  'kelt_theme',
  'kelt_onboarding_completed',
  'kelt_models_path',
  'kelt_mcp_servers',
  'kelt_layout',
];

/** Keys of both web stores, for checking that nothing unlisted was written. */
export async function storageKeys(page: Page): Promise<{ local: string[]; session: string[] }> {
  return page.evaluate(() => ({ local: Object.keys(localStorage), session: Object.keys(sessionStorage) }));
}
