// The workspace against the real host: a temporary home whose default project holds a few files,
// `kelt-code --serve` started with that home and pointed at the suite's companion, and a signed-in
// page.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { expect, type Page } from '@playwright/test';
import { createAccount, type Companion } from './companion';
import { startServedHost, type ServedHost } from './served_host';

// The operations the chat and the agent call, as the page offers them while the workspace is shown.
interface WorkspaceOps {
  proposeReview(path: string, original: string, proposed: string): Promise<void>;
  openFile(path: string): Promise<void>;
  openProject(path: string, quiet?: boolean): Promise<void>;
  previewHtml(html: string): void;
}
declare global {
  interface Window {
    __KELT_WORKSPACE__?: WorkspaceOps;
  }
}

export const PROJECT_FILES: Record<string, string> = {
  'src/App.tsx': 'export function App() {\n  return <h1>Hola</h1>;\n}\n',
  'src/util.ts': 'export const suma = (a: number, b: number) => a + b;\n',
  'src/styles.css': 'body { margin: 0; }\n',
  'docs/guía.md': '# Guía\n\nAcentos: ñandú, corazón — 日本語\n',
  'deep/inner/target.py': 'print("deep")\n',
  'README.md': '# Demo\n',
};

export interface Workspace {
  home: string;
  project: string;
  served: ServedHost;
  /** The host's session cookie: its printed secret is good for one trade only, so pages share this. */
  cookie: { name: string; value: string };
  file(relative: string): string;
  /** Closes the served host and starts a new one on the same home, as a user restarting it. */
  restart(): Promise<void>;
  close(): Promise<void>;
}

async function serveAndTrade(env: NodeJS.ProcessEnv, companion: Companion): Promise<Pick<Workspace, 'served' | 'cookie'>> {
  const served = await startServedHost({ env, companionUrl: companion.url });
  const traded = await fetch(served.startUrl, { redirect: 'manual' });
  const [name, value] = (traded.headers.get('set-cookie') ?? '').split(';')[0].split('=');
  if (!name || !value) throw new Error(`kelt-code --serve gave no session cookie (HTTP ${traded.status})`);
  return { served, cookie: { name, value } };
}

export async function startWorkspaceHost(
  companion: Companion,
  files: Record<string, string> = PROJECT_FILES,
  /** A home made beforehand (a companion confined to its project needs the path first). */
  home: string = mkdtempSync(path.join(os.tmpdir(), 'kelt-e2e-home-')),
): Promise<Workspace> {
  const project = path.join(home, 'QuillfenCode');
  for (const [relative, text] of Object.entries(files)) {
    const full = path.join(project, relative);
    mkdirSync(path.dirname(full), { recursive: true });
    writeFileSync(full, text);
  }
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
  };
  const ws: Workspace = {
    home,
    project,
    ...(await serveAndTrade(env, companion)),
    file: (relative) => path.join(project, relative),
    restart: async () => {
      await ws.served.close();
      Object.assign(ws, await serveAndTrade(env, companion));
    },
    close: async () => {
      await ws.served.close();
      rmSync(home, { recursive: true, force: true });
    },
  };
  return ws;
}

/** A verified plain user (the suite's CEO must exist first) and its session token. */
export async function signedUpUser(companion: Companion, email: string, password: string): Promise<string> {
  await createAccount(companion, email, password);
  return tokenFor(companion, email, password);
}

/** A session token from the companion, as the login screen would store it. */
export async function tokenFor(companion: Companion, email: string, password: string): Promise<string> {
  const res = await fetch(`${companion.url}/api/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password }),
  });
  const body = (await res.json()) as { token?: string };
  if (!res.ok || !body.token) throw new Error(`login failed: ${res.status}`);
  return body.token;
}

/** Opens the workspace already signed in; the first-run wizard is done unless `wizard` is set. */
export async function openSignedIn(page: Page, ws: Workspace, token: string, opts: { wizard?: boolean } = {}) {
  await page.addInitScript(
    ({ token, wizard }) => {
      localStorage.setItem('kelt_token', token);
      localStorage.setItem('kelt_role', 'USER');
      if (!wizard) localStorage.setItem('kelt_onboarding_completed', 'true');
    },
    { token, wizard: opts.wizard ?? false },
  );
  await page.context().addCookies([{ ...ws.cookie, url: ws.served.origin }]);
  await page.goto(new URL('/app', ws.served.origin).href);
  await expect(page.getByTestId('workspace')).toBeVisible();
  await expect(explorerRow(page, ws.project)).toBeVisible(); // the default project is open
}

export function explorerRow(page: Page, fullPath: string) {
  return page.locator(`[role="treeitem"][data-path="${fullPath}"]`);
}

export function tab(page: Page, fullPath: string) {
  return page.locator(`[role="tab"][data-path="${fullPath}"]`);
}

/** The editor's tabs (the bottom panel has tabs of its own). */
export function editorTabs(page: Page) {
  return page.locator('[role="tab"][data-path]');
}

/** Types at the end of the editor's document. */
export async function typeInEditor(page: Page, text: string): Promise<void> {
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

/** Picks the interface language in the settings dialog and closes it again. */
export async function switchLanguage(page: Page, language: '🇺🇸 English (US)' | '🇪🇸 Español (LA)') {
  await page.locator('button[title="Configuración"], button[title="Settings"]').first().click();
  const box = page.getByRole('dialog');
  await box.getByRole('tab', { name: /^(Idioma|Language)$/ }).click();
  await box.getByRole('button', { name: language }).click();
  await expect(box.getByRole('button', { name: language })).toHaveAttribute('aria-pressed', 'true');
  await page.keyboard.press('Escape');
  await expect(box).toHaveCount(0);
}
