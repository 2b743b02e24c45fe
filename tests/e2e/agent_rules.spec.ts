import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from '@playwright/test';
import type { ModelServer } from '../fixtures/model-server/server.mjs';
import { chatBox, sendWithTools, startModelServer, toolResults, useModelServer } from './support/assistant';
import { expect, keepScreenshot, newEmail, test } from './support/fixtures';
import { openSignedIn, PROJECT_FILES, signedUpUser, startWorkspaceHost, type Workspace } from './support/workspace';

test.describe('agent rules', () => {
  let ws: Workspace;
  let server: ModelServer;
  let token: string;

  test.beforeAll(async ({ companion, ceo }) => {
    void ceo;
    server = await startModelServer();
    ws = await startWorkspaceHost(companion, { ...PROJECT_FILES, 'AGENTS.md': '# Reglas\n\nUsa pnpm, nunca npm. Responde siempre en español.\n' });
    useModelServer(ws, server);
    token = await signedUpUser(companion, newEmail('rules'), 'Reglas2024');
  });
  test.afterAll(async () => {
    await ws?.close();
    await server?.close();
  });
  test.beforeEach(() => {
    server.reset().setModels('ollama', ['llama3:latest']);
  });

  const dialog = (page: Page) => page.getByRole('alertdialog');
  const runs = (command: string) => [{ toolCalls: [{ name: 'run_command', arguments: { command } }] }, { content: 'Hecho.' }];

  test('"always allow" runs the next matching command without asking; others and denied ones still ask', async ({ page }) => {
    await openSignedIn(page, ws, token);
    await expect(chatBox(page)).toContainText('Conectado con Ollama (Local)');

    server.script('ollama.chat', ...runs('echo hola mundo'));
    await sendWithTools(page, 'saluda');
    await expect(dialog(page)).toContainText('echo hola mundo');
    await expect(dialog(page).getByRole('textbox')).toHaveValue('echo hola');
    await keepScreenshot(page, 'agent-rules-dialog');
    await dialog(page).getByRole('button', { name: 'Permitir siempre' }).click();
    await expect(chatBox(page)).toContainText('Hecho.');
    expect(toolResults(server)[0]).toContain('hola mundo');

    // The rule now answers for the same program and first argument, without a dialog.
    server.reset().setModels('ollama', ['llama3:latest']).script('ollama.chat', ...runs('echo hola de nuevo'));
    await sendWithTools(page, 'otra vez');
    await expect(chatBox(page)).toContainText('Ejecutado sin preguntar por una regla del proyecto: echo hola de nuevo');
    await expect.poll(() => toolResults(server)[0] ?? '').toContain('hola de nuevo');
    await expect(dialog(page)).toHaveCount(0);

    // Anything else still asks, and so does a chained command that starts like the rule.
    for (const command of ['echo adios', 'echo hola && touch chained.txt']) {
      server.reset().setModels('ollama', ['llama3:latest']).script('ollama.chat', ...runs(command));
      await sendWithTools(page, command);
      await expect(dialog(page)).toContainText(command);
      await page.keyboard.press('Escape');
      await expect(dialog(page)).toHaveCount(0);
      await expect(chatBox(page).getByText('Hecho.')).toHaveCount(3 + (command === 'echo adios' ? 0 : 1));
    }

    // A rule for sudo in the configuration does not make sudo run unasked.
    const rules = path.join(ws.home, '.quillfencode', 'command_rules.json');
    mkdirSync(path.dirname(rules), { recursive: true });
    writeFileSync(rules, JSON.stringify({ projects: { [ws.project]: ['echo hola', 'sudo'] } }));
    server.reset().setModels('ollama', ['llama3:latest']).script('ollama.chat', ...runs('sudo ls'));
    await sendWithTools(page, 'lista como root');
    await expect(dialog(page)).toContainText('sudo ls');
    await expect(dialog(page)).toContainText('Este comando siempre pide confirmación.');
    await page.keyboard.press('Escape');
  });

  test("the project's AGENTS.md reaches the system prompt and the chat says so", async ({ page }) => {
    server.script('ollama.chat', { content: 'Entendido.' });
    await openSignedIn(page, ws, token);
    await expect(chatBox(page)).toContainText('Conectado con Ollama (Local)');
    const input = chatBox(page).getByRole('textbox');
    await input.fill('¿cómo instalo dependencias?');
    await input.press('Enter');
    await expect(chatBox(page)).toContainText('Entendido.');
    await expect(chatBox(page)).toContainText('📐 Reglas del proyecto aplicadas: AGENTS.md');
    const system = (server.requests('ollama.chat').at(-1)?.body as { messages: { role: string; content: string }[] }).messages[0].content;
    expect(system).toContain('## REGLAS DEL PROYECTO (AGENTS.md)\nSigue estas reglas del proyecto en todo lo que hagas:\n# Reglas\n\nUsa pnpm, nunca npm.');
    expect(system.indexOf('## REGLAS DEL PROYECTO')).toBeGreaterThan(system.indexOf('Símbolos clave:'));
  });
});
