import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from '@playwright/test';
import { expect, keepScreenshot, newEmail, test } from './support/fixtures';
import { openSignedIn, signedUpUser, startWorkspaceHost, type Workspace } from './support/workspace';

const FILES = { 'a.txt': 'uno\n', 'old.txt': 'viejo\n', 'del.txt': 'borrar\n', 'package.json': '{}\n' };

function git(cwd: string, ...args: string[]): string {
  return execFileSync('git', args, { cwd, encoding: 'utf8' });
}

/** Processes whose command line holds `marker` (our own pgrep, so nothing else matches by accident). */
function processesWith(marker: string): string[] {
  const out = execFileSync('ps', ['-eo', 'pid=,args='], { encoding: 'utf8' });
  return out.split('\n').filter((line) => line.includes(marker) && !line.includes('ps -eo'));
}

test.describe('terminal and git panels', () => {
  let ws: Workspace;
  let token: string;
  const user = { email: newEmail('term'), password: 'Consola2024' };

  test.beforeAll(async ({ companion, ceo }) => {
    void ceo; // the first account is the CEO; ours must be a plain user
    ws = await startWorkspaceHost(companion, FILES);
    const p = ws.project;
    git(p, 'init', '-q', '-b', 'trabajo');
    git(p, '-c', 'user.name=Ada', '-c', 'user.email=ada@kelt.test', 'add', '.');
    git(p, '-c', 'user.name=Ada', '-c', 'user.email=ada@kelt.test', 'commit', '-q', '-m', 'inicio');
    git(p, 'config', 'user.name', 'Ada');
    git(p, 'config', 'user.email', 'ada@kelt.test');
    token = await signedUpUser(companion, user.email, user.password);
  });
  test.afterAll(async () => {
    await ws?.close();
  });

  async function bottomTab(page: Page, name: 'Terminal' | 'Git') {
    await page.getByRole('button', { name: /Desarrollo/ }).click();
    await page.getByRole('button', { name: /^\s*Workspace/ }).click();
    await page.getByRole('tab', { name }).click();
  }

  test('the terminal runs commands, marks standard error, recalls history and kills a long command', async ({ page }) => {
    await openSignedIn(page, ws, token);
    await bottomTab(page, 'Terminal');
    const screen = page.getByTestId('terminal-screen');
    const input = page.getByLabel('Comando');
    await expect(screen).toContainText('Bienvenido a la terminal integrada de KELT DUZE.');

    await input.fill('echo hola desde $PWD');
    await input.press('Enter');
    await expect(screen).toContainText('❯ echo hola desde $PWD');
    await expect(screen).toContainText(`hola desde ${ws.project}`); // commands start in the project folder
    await input.fill('echo fallo >&2; printf "\\033[31mrojo\\033[0m\\n"');
    await input.press('Enter');
    await expect(screen).toContainText('❌ fallo');
    // The output's colour escape is drawn as colour, never as bytes (the echoed command shows "\033" as typed).
    const red = screen.getByText('rojo', { exact: true });
    await expect(red).toHaveCSS('color', /rgb\(/);
    expect(await screen.textContent()).not.toContain('\u001b');
    expect(await red.evaluate((e) => getComputedStyle(e).color)).not.toBe(await screen.evaluate((e) => getComputedStyle(e).color));

    await expect(input).toBeEnabled();
    await input.press('ArrowUp');
    await expect(input).toHaveValue('echo fallo >&2; printf "\\033[31mrojo\\033[0m\\n"');
    await input.press('ArrowUp');
    await expect(input).toHaveValue('echo hola desde $PWD');
    await input.press('ArrowUp');
    await expect(input).toHaveValue('echo hola desde $PWD');
    await input.press('ArrowDown');
    await input.press('ArrowDown');
    await expect(input).toHaveValue('');

    await input.fill('sleep 37.25');
    await input.press('Enter');
    await expect(screen).toContainText('❯ Ejecutando...');
    await expect(input).toBeDisabled();
    await expect.poll(() => processesWith('sleep 37.25').length).toBeGreaterThan(0);
    await keepScreenshot(page, 'terminal-running');
    await page.getByRole('button', { name: '⏹ Kill' }).click();
    await expect(screen).toContainText('[Proceso terminado por el usuario]');
    await expect(input).toBeEnabled();
    await expect.poll(() => processesWith('sleep 37.25')).toEqual([]);
  });

  test('a flood of output and a 1 MB line leave the newest lines and say what was cut', async ({ page }) => {
    await openSignedIn(page, ws, token);
    await bottomTab(page, 'Terminal');
    const screen = page.getByTestId('terminal-screen');
    const input = page.getByLabel('Comando');
    await input.fill('seq 100000');
    await input.press('Enter');
    await expect(input).toBeEnabled({ timeout: 30_000 });
    await expect(screen).toContainText(/… \d+ líneas anteriores ocultas/);
    await expect(screen.getByText('100000', { exact: true })).toBeVisible();
    await input.fill("head -c 1000000 /dev/zero | tr '\\0' a; echo");
    await input.press('Enter');
    await expect(input).toBeEnabled({ timeout: 30_000 });
    await expect(screen).toContainText('… (990000 caracteres más)');
  });

  test('a command keeps running across tab switches and can still be stopped; leaving the workspace stops it', async ({ page }) => {
    await openSignedIn(page, ws, token);
    await bottomTab(page, 'Terminal');
    const input = page.getByLabel('Comando');
    await input.fill('echo antes; sleep 38.5');
    await input.press('Enter');
    await expect(page.getByTestId('terminal-screen')).toContainText('antes');
    await page.getByRole('tab', { name: 'Git' }).click();
    await page.getByRole('tab', { name: 'Terminal' }).click();
    await expect(page.getByTestId('terminal-screen')).toContainText('antes');
    await expect(page.getByRole('button', { name: '⏹ Kill' })).toBeVisible();
    expect(processesWith('sleep 38.5').length).toBeGreaterThan(0);

    await page.getByTitle('Cerrar sesión').click();
    await page.waitForURL((u) => u.pathname === '/login');
    await expect.poll(() => processesWith('sleep 38.5')).toEqual([]);
  });

  test('the git panel shows the branch and every kind of change, and commits with the message as typed', async ({ page }) => {
    const p = ws.project;
    writeFileSync(path.join(p, 'a.txt'), 'uno\ndos\n');
    writeFileSync(path.join(p, 'nuevo.txt'), 'nuevo\n');
    git(p, 'add', 'nuevo.txt');
    rmSync(path.join(p, 'del.txt'));
    git(p, 'mv', 'old.txt', 'renombrado.txt');
    writeFileSync(path.join(p, 'con espacio.txt'), 'x\n');

    await openSignedIn(page, ws, token);
    await bottomTab(page, 'Git');
    await expect(page.getByTestId('git-branch')).toHaveText('trabajo');
    const changes = page.getByTestId('git-change');
    await expect(changes).toHaveCount(5);
    const shown = await changes.evaluateAll((rows) =>
      rows.map((r) => [r.querySelector('[data-status]')?.getAttribute('data-status'), r.textContent?.trim()]),
    );
    const byFile = (needle: string) => shown.find(([, text]) => text?.includes(needle))?.[0];
    expect({
      added: byFile('nuevo.txt'),
      modified: byFile('a.txt'),
      deleted: byFile('del.txt'),
      renamed: byFile('renombrado.txt'),
      spaced: byFile('con espacio.txt'),
    }).toEqual({ added: 'A', modified: 'M', deleted: 'D', renamed: 'R', spaced: '?' });
    await expect(page.getByText('CAMBIOS (5)')).toBeVisible();
    await keepScreenshot(page, 'git-panel');

    const message = 'Arreglo "comillas", `tics` y $HOME';
    await page.getByLabel('Mensaje del commit').fill(message);
    await page.getByRole('button', { name: 'Commit' }).click();
    await expect(page.getByText('No hay cambios pendientes.')).toBeVisible();
    expect(git(p, 'log', '-1', '--format=%B').replace(/\n+$/, '')).toBe(message);
    await expect(page.getByLabel('Mensaje del commit')).toHaveValue('');
  });

  test('the git panel says why when the folder is not a repository', async ({ page }) => {
    const plain = path.join(ws.home, 'sin-git');
    mkdirSync(plain, { recursive: true });
    writeFileSync(path.join(plain, 'x.txt'), 'x\n');
    await openSignedIn(page, ws, token);
    await bottomTab(page, 'Git');
    await page.evaluate((folder) => window.__KELT_WORKSPACE__!.openProject(folder, true), plain);
    await expect(page.getByTestId('git-error')).toContainText('not a git repository');
  });
});

