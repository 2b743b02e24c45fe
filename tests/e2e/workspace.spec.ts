import { readFileSync, writeFileSync } from 'node:fs';
import { expect, keepScreenshot, newEmail, test } from './support/fixtures';
import { logIn } from './support/screens';
import {
  editorTabs,
  explorerRow,
  openSignedIn,
  PROJECT_FILES,
  startWorkspaceHost,
  tab,
  signedUpUser,
  typeInEditor,
  type Workspace,
} from './support/workspace';

test.describe('workspace', () => {
  let ws: Workspace;
  let token: string;
  const user = { email: newEmail('ws'), password: 'Espacio2024' };

  test.beforeAll(async ({ companion, ceo }) => {
    void ceo; // the first account is the CEO; ours must be a plain user
    ws = await startWorkspaceHost(companion);
    token = await signedUpUser(companion, user.email, user.password);
  });
  test.afterAll(async () => {
    await ws?.close();
  });
  test.beforeEach(() => {
    for (const [relative, text] of Object.entries(PROJECT_FILES)) writeFileSync(ws.file(relative), text);
  });

  test('signing in opens the default project; an edit is saved with Ctrl+S byte for byte', async ({ page }) => {
    await page.addInitScript(() => localStorage.setItem('kelt_onboarding_completed', 'true'));
    await page.context().addCookies([{ ...ws.cookie, url: ws.served.origin }]);
    await page.goto(new URL('/login', ws.served.origin).href);
    await logIn(page, user.email, user.password);
    await expect(explorerRow(page, ws.project)).toBeVisible();
    await page.getByRole('button', { name: /Desarrollo/ }).click();
    await page.getByRole('button', { name: /^\s*Workspace/ }).click();

    await explorerRow(page, ws.file('docs')).click();
    await explorerRow(page, ws.file('docs/guía.md')).click();
    await expect(page.locator('.cm-content')).toContainText('Acentos: ñandú');
    await typeInEditor(page, 'Añadido: ü€ — ok');
    await expect(tab(page, ws.file('docs/guía.md')).locator('.kelt-tab__dirty')).toBeVisible();
    await page.keyboard.press('Control+s');
    await expect(tab(page, ws.file('docs/guía.md')).locator('.kelt-tab__dirty')).toHaveCount(0);
    expect(readFileSync(ws.file('docs/guía.md'), 'utf8')).toBe(PROJECT_FILES['docs/guía.md'] + 'Añadido: ü€ — ok');
    await keepScreenshot(page, 'workspace-code-dark');
  });

  test.describe('signed in', () => {
    test.beforeEach(async ({ page }) => {
      await openSignedIn(page, ws, token);
      await page.evaluate(() => localStorage.removeItem('kelt_layout'));
    });

    async function codeMode(page: import('@playwright/test').Page) {
      await page.getByRole('button', { name: /Desarrollo/ }).click();
      await page.getByRole('button', { name: /^\s*Workspace/ }).click();
      await expect(page.getByTestId('bottom-panel')).toBeVisible();
    }

    async function openFiles(page: import('@playwright/test').Page, ...relatives: string[]) {
      await explorerRow(page, ws.file('src')).click();
      for (const relative of relatives) {
        await explorerRow(page, ws.file(relative)).click();
        await expect(tab(page, ws.file(relative))).toHaveAttribute('aria-selected', 'true');
      }
    }

    test('closing the active tab lands on the rightmost one left; unsaved edits are asked about', async ({ page }) => {
      await codeMode(page);
      await openFiles(page, 'src/App.tsx', 'src/util.ts', 'src/styles.css');
      await tab(page, ws.file('src/App.tsx')).click();
      await tab(page, ws.file('src/App.tsx')).getByRole('button', { name: 'Cerrar' }).click();
      await expect(tab(page, ws.file('src/styles.css'))).toHaveAttribute('aria-selected', 'true');
      await expect(tab(page, ws.file('src/App.tsx'))).toHaveCount(0);

      await typeInEditor(page, '/* sin guardar */');
      await tab(page, ws.file('src/styles.css')).getByRole('button', { name: 'Cerrar' }).click();
      const dialog = page.getByRole('dialog', { name: /Cambios sin guardar/ });
      await expect(dialog).toBeVisible();
      await dialog.getByRole('button', { name: 'Cancelar' }).click();
      await expect(tab(page, ws.file('src/styles.css'))).toBeVisible();
      await expect(page.locator('.cm-content')).toContainText('/* sin guardar */');

      // Switching tabs keeps the edits; the dirty mark stays.
      await tab(page, ws.file('src/util.ts')).click();
      await tab(page, ws.file('src/styles.css')).click();
      await expect(page.locator('.cm-content')).toContainText('/* sin guardar */');

      await tab(page, ws.file('src/styles.css')).getByRole('button', { name: 'Cerrar' }).click();
      await dialog.getByRole('button', { name: 'Descartar' }).click();
      await expect(tab(page, ws.file('src/styles.css'))).toHaveCount(0);
      expect(readFileSync(ws.file('src/styles.css'), 'utf8')).toBe(PROJECT_FILES['src/styles.css']);
    });

    test('the explorer filter keeps matching files and the folders above them', async ({ page }) => {
      const search = page.getByPlaceholder('Buscar...');
      await search.fill('TARGET');
      await expect(explorerRow(page, ws.file('deep'))).toBeVisible();
      await expect(explorerRow(page, ws.file('src'))).toHaveCount(0);
      await explorerRow(page, ws.file('deep')).click();
      await explorerRow(page, ws.file('deep/inner')).click();
      await expect(explorerRow(page, ws.file('deep/inner/target.py'))).toBeVisible();

      await search.fill('src');
      await expect(explorerRow(page, ws.file('src'))).toBeVisible();
      await explorerRow(page, ws.file('src')).click();
      await expect(explorerRow(page, ws.file('src/App.tsx'))).toHaveCount(0);
      await search.fill('');
      await expect(explorerRow(page, ws.file('src/App.tsx'))).toBeVisible();
    });

    test('a review proposed through the session: Enter accepts, Escape rejects', async ({ page }) => {
      await codeMode(page);
      await openFiles(page, 'src/util.ts');
      const target = ws.file('src/util.ts');
      const original = PROJECT_FILES['src/util.ts'];
      const proposed = original.replace('a + b', 'Number(a) + Number(b)');

      await page.evaluate(([p, o, n]) => window.__KELT_WORKSPACE__!.proposeReview(p, o, n), [target, original, proposed]);
      await expect(page.getByTestId('review-bar')).toContainText('Revisión Visual de IA');
      await expect(page.locator('.cm-content')).toContainText('Number(a)');
      await keepScreenshot(page, 'workspace-review');
      await page.getByTestId('status-bar').click();
      await page.keyboard.press('Enter');
      await expect(page.getByTestId('review-bar')).toHaveCount(0);
      expect(readFileSync(target, 'utf8')).toBe(proposed);
      await expect(page.getByTestId('chat-notes')).toContainText('✅ Cambios en util.ts aprobados y guardados.') // the file name as inline code;

      await page.evaluate(([p, o, n]) => window.__KELT_WORKSPACE__!.proposeReview(p, o, n), [target, proposed, original]);
      await expect(page.getByTestId('review-bar')).toBeVisible();
      await page.getByTestId('status-bar').click();
      await page.keyboard.press('Escape');
      await expect(page.getByTestId('review-bar')).toHaveCount(0);
      expect(readFileSync(target, 'utf8')).toBe(proposed);
      await expect(page.locator('.cm-content')).toContainText('Number(a)');

      // A review for a file that is not shown: Escape drops it and leaves the shown file alone.
      const other = ws.file('src/App.tsx');
      await page.evaluate(([p, o, n]) => window.__KELT_WORKSPACE__!.proposeReview(p, o, n), [other, PROJECT_FILES['src/App.tsx'], '// otro\n']);
      await expect(page.getByTestId('review-bar')).toHaveCount(0);
      await page.getByTestId('status-bar').click();
      await page.keyboard.press('Escape');
      await expect(page.locator('.cm-content')).toContainText('Number(a)');
      await expect(page.getByTestId('chat-notes')).toContainText('❌ Cambios en App.tsx rechazados.');
      expect(readFileSync(other, 'utf8')).toBe(PROJECT_FILES['src/App.tsx']);
    });

    test('palette: open, filter, run an entry; a tab shortcut past the open tabs does nothing', async ({ page }) => {
      await page.keyboard.press('Control+p');
      const input = page.getByPlaceholder('Buscar archivos o ejecutar comandos...');
      await expect(input).toBeFocused();
      await input.fill('zzzz');
      await expect(page.getByText('No se encontraron resultados.')).toBeVisible();
      await input.fill('readme');
      await page.keyboard.press('Enter');
      await expect(input).toHaveCount(0);
      await expect(tab(page, ws.file('README.md'))).toHaveAttribute('aria-selected', 'true');
      await expect(page.getByTestId('status-lang')).toContainText('Markdown');

      await page.getByTestId('status-bar').click();
      await page.keyboard.press('Control+4');
      await expect(editorTabs(page)).toHaveCount(1);
      await expect(tab(page, ws.file('README.md'))).toHaveAttribute('aria-selected', 'true');
      await page.keyboard.press('Control+1');
      await expect(tab(page, ws.file('README.md'))).toHaveAttribute('aria-selected', 'true');
    });

    test('drag handles stop at their limits; theme and layout survive a reload', async ({ page }) => {
      await codeMode(page);
      const drag = async (testId: string, dx: number, dy: number) => {
        const box = (await page.getByTestId(testId).boundingBox())!;
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        await page.mouse.down();
        await page.mouse.move(box.x + box.width / 2 + dx, box.y + box.height / 2 + dy, { steps: 5 });
        await page.mouse.up();
      };
      const height = () => page.getByTestId('bottom-panel').evaluate((e) => Math.round(e.getBoundingClientRect().height));
      const width = () => page.getByTestId('right-sidebar').evaluate((e) => Math.round(e.getBoundingClientRect().width));
      await drag('bottom-handle', 0, -2000);
      expect(await height()).toBe(600);
      await drag('bottom-handle', 0, 2000);
      expect(await height()).toBe(120);
      await drag('sidebar-handle', -2000, 0);
      expect(await width()).toBe(800);
      await drag('sidebar-handle', 2000, 0);
      expect(await width()).toBe(250);
      await drag('sidebar-handle', -60, 0);

      await page.getByTitle('Volver a Categorías').click();
      await page.getByRole('button', { name: /Sistema/ }).click();
      await page.getByRole('combobox').selectOption('light');
      await expect(page.locator('body')).toHaveAttribute('data-theme', 'light');
      await page.reload();
      await expect(page.getByTestId('workspace')).toBeVisible();
      await expect(page.locator('body')).toHaveAttribute('data-theme', 'light');
      await codeMode(page);
      expect(await height()).toBe(120);
      expect(await width()).toBe(310);
    });

    test('a file changed on disk is reloaded while clean, and kept with a warning while edited', async ({ page }) => {
      await codeMode(page);
      await openFiles(page, 'src/App.tsx');
      writeFileSync(ws.file('src/App.tsx'), '// cambiado fuera\n');
      await page.evaluate(() => window.dispatchEvent(new Event('focus')));
      await expect(page.locator('.cm-content')).toContainText('// cambiado fuera');

      await typeInEditor(page, '// mío');
      writeFileSync(ws.file('src/App.tsx'), '// otra vez fuera\n');
      await page.evaluate(() => window.dispatchEvent(new Event('focus')));
      await expect(page.getByText('Conservar mis cambios')).toBeVisible();
      await expect(page.locator('.cm-content')).toContainText('// mío');
      await page.keyboard.press('Control+s');
      expect(readFileSync(ws.file('src/App.tsx'), 'utf8')).toBe('// otra vez fuera\n');
      await page.getByRole('button', { name: 'Conservar mis cambios' }).click();
      await page.keyboard.press('Control+s');
      await expect.poll(() => readFileSync(ws.file('src/App.tsx'), 'utf8')).toContain('// mío');
    });

    test('a binary file shows a message instead of the editor', async ({ page }) => {
      writeFileSync(ws.file('blob.bin'), Buffer.from([0x7f, 0x45, 0x4c, 0x46, 0, 0, 1, 2]));
      await codeMode(page);
      // The file came after the project was opened: the palette's reindex entry picks it up.
      await page.keyboard.press('Control+p');
      await page.getByPlaceholder('Buscar archivos o ejecutar comandos...').fill('reindexar');
      await page.keyboard.press('Enter');
      await expect(explorerRow(page, ws.file('blob.bin'))).toBeVisible();
      await page.keyboard.press('Control+p');
      await page.getByPlaceholder('Buscar archivos o ejecutar comandos...').fill('blob');
      await page.keyboard.press('Enter');
      await expect(page.getByTestId('file-notice')).toContainText('binario');
    });

    test('the preview frame runs its scripts but cannot reach the host bridge', async ({ page }) => {
      const html = `<script>
        const out = {};
        try { out.parent = typeof parent.__KELT_HOST__; } catch (e) { out.parent = 'blocked'; }
        fetch('/__kelt/invoke', { method: 'POST', headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ cmd: 'get_home_dir', args: {} }), credentials: 'include' })
          .then((r) => { out.status = r.status; }, () => { out.status = 'failed'; })
          .finally(() => parent.postMessage({ preview: out }, '*'));
      </script>`;
      const answer = page.evaluate(
        () => new Promise((resolve) => window.addEventListener('message', (e) => e.data?.preview && resolve(e.data.preview))),
      );
      await page.evaluate((h) => window.__KELT_WORKSPACE__!.previewHtml(h), html);
      await expect(page.getByText('Código HTML Generado')).toBeVisible();
      const out = (await answer) as { parent: string; status: number | string };
      expect(out.parent).toBe('blocked');
      expect(out.status === 'failed' || out.status === 403).toBe(true);
    });
  });

  test('the first-run wizard shows once', async ({ page }) => {
    await openSignedIn(page, ws, token, { wizard: true });
    const wizard = page.getByTestId('first-run-wizard');
    await expect(wizard).toContainText('Escaneando tu entorno...');
    await expect(wizard).toContainText('¿Cómo quieres usar KELT?', { timeout: 10_000 });
    await wizard.getByRole('button', { name: /Proveedores Cloud/ }).click();
    await wizard.getByRole('button', { name: 'Entrar a KELT DUZE' }).click();
    await expect(wizard).toHaveCount(0);
    await page.reload();
    await expect(page.getByTestId('workspace')).toBeVisible();
    await expect(page.getByTestId('first-run-wizard')).toHaveCount(0);
  });
});
