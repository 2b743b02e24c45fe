import type { Page } from '@playwright/test';
import type { ModelServer } from '../fixtures/model-server/server.mjs';
import {
  chatBox,
  deleteSecureCredential,
  lastUserText,
  pointEndpointsAt,
  saveSecureCredential,
  startModelServer,
  typeAndSend,
  useModelServer,
} from './support/assistant';
import { expect, newEmail, test } from './support/fixtures';
import { openSignedIn, signedUpUser, startWorkspaceHost, type Workspace } from './support/workspace';

test.describe('assistant request routing', () => {
  let ws: Workspace;
  let server: ModelServer;
  let token: string;

  test.beforeAll(async ({ companion, ceo }) => {
    void ceo; // the first account is the CEO; ours must be a plain user
    server = await startModelServer();
    ws = await startWorkspaceHost(companion);
    token = await signedUpUser(companion, newEmail('rutas'), 'Rutas2024ok');
  });
  test.afterAll(async () => {
    await ws?.close();
    await server?.close();
  });
  test.beforeEach(() => {
    server.reset();
  });

  const modelChoice = (page: Page) => chatBox(page).getByRole('combobox', { name: 'Modelo' });
  const generated = () => server.requests('ollama.generate').map((r) => r.body as { model: string; prompt: string; stream?: boolean });

  async function openChat(page: Page, models: string[], activeModel: string, endpoints: string[] = []) {
    server.setModels('ollama', models);
    useModelServer(ws, server, activeModel);
    await pointEndpointsAt(page, server, endpoints);
    await openSignedIn(page, ws, token);
    await expect(chatBox(page)).toContainText('Conectado con Ollama (Local)');
  }

  test('with two configurations enabled the orchestrator sends a coding task to the coder model', async ({ page }) => {
    await openChat(page, ['llama3:latest', 'qwen2.5-coder:7b'], 'llama3:latest', ['ollama']);
    // Choosing a model enables its configuration; the second choice leaves llama3 active.
    for (const model of ['qwen2.5-coder:7b', 'llama3:latest']) {
      await modelChoice(page).selectOption(model);
      await expect(chatBox(page)).toContainText(`Proveedor principal cambiado a Ollama (Local) (${model}).`);
    }
    server.script('ollama.chat', { content: 'Arreglado.' });
    await typeAndSend(page, 'arregla el bug de esta funcion');

    await expect(chatBox(page)).toContainText('Arreglado.');
    const notices = chatBox(page).locator('[data-role="system"]');
    await expect(notices).toHaveText([
      '🧠 Orquestador: Analizando tarea para enrutar entre 2 modelos habilitados...',
      '🧠 Orquestador: Tarea asignada a Ollama (Local) (qwen2.5-coder:7b) por ser el más apto.',
    ]);
    const asked = server.requests('ollama.chat');
    expect(asked.map((r) => r.body.model)).toEqual(['qwen2.5-coder:7b']);
    expect(lastUserText(asked[0])).toBe('arregla el bug de esta funcion');
  });

  test('swarm mode asks three local chat models and has llama3.1 merge their answers', async ({ page }) => {
    await openChat(page, ['nomic-embed-text', 'llama3.1', 'qwen2.5', 'phi3', 'gemma2'], 'llama3.1');
    await modelChoice(page).selectOption('✨ Swarm (Auto)');
    const answers = ['Usa una clausura.', 'Una función que recuerda.', 'Cierra sobre variables.'];
    server.script('ollama.generate', ...answers.map((content) => ({ content })));
    server.script('ollama.chat', { content: 'Respuesta fusionada.' });
    await typeAndSend(page, 'explica los closures');

    await expect(chatBox(page)).toContainText('Respuesta fusionada.');
    await expect(chatBox(page)).toContainText('⚡ Swarm: Respondido por llama3.1');
    await expect(chatBox(page).locator('[data-role="system"]')).toHaveText([
      '🔄 Swarm (Auto): Multiplexando consulta a múltiples agentes locales para fusionar la mejor respuesta...',
    ]);
    expect(generated().map((b) => b.model).sort()).toEqual(['llama3.1', 'phi3', 'qwen2.5']);
    expect(generated().map((b) => b.prompt)).toEqual(Array(3).fill('explica los closures'));

    const [merge] = server.requests('ollama.chat');
    expect(merge.body.model).toBe('llama3.1');
    const prompt = lastUserText(merge);
    expect(prompt.startsWith('El usuario hizo la siguiente solicitud: "explica los closures".\n\n')).toBe(true);
    for (const model of ['llama3.1', 'qwen2.5', 'phi3']) expect(prompt).toContain(`[Respuesta de ${model}]:\n`);
    for (const answer of answers) expect(prompt).toContain(answer);
    expect(prompt).toContain('Tu tarea como agente consolidador');
  });

  test('Auto with a huge error log condenses it on the local model, then asks Anthropic with the routing key', async ({ page }) => {
    const key = 'sk-ant-prueba-enrutado';
    await openChat(page, ['llama3:latest'], 'llama3:latest', ['ollama', 'anthropic']);
    await saveSecureCredential(page, 'kelt_anthropic_key', key);
    try {
      await page.getByRole('button', { name: /IA & Agentes/ }).click();
      const auto = page.getByTestId('routing-toggles').getByRole('button', { name: /Auto/ });
      await auto.click();
      await expect(auto).toHaveAttribute('aria-pressed', 'true');
      const log = Array.from({ length: 64 }, (_, i) => `TypeError: no se puede leer nombre de undefined en linea ${i}`).join('\n');
      expect(log.split(/\s+/).length).toBeGreaterThan(700);
      server.script('ollama.generate', { content: ['TypeError ', 'en linea 42'] });
      // Agent turns reach Anthropic through its OpenAI-compatible chat route.
      server.script('openai.chat', { content: 'Solución experta.' });
      await typeAndSend(page, log);

      await expect(chatBox(page)).toContainText('Solución experta.');
      for (const notice of [
        '✨ Auto Mode: Carga masiva de datos: Comprimiendo contexto con Local antes de usar Premium.',
        '♻️ Smart Economy: Usando modelo Local para extraer pulpa técnica (ahorro masivo de tokens)...',
        '✅ Extracción completada. Enviando síntesis ultracondensada a anthropic (Premium) para resolución experta.',
      ]) {
        await expect(chatBox(page).getByText(notice, { exact: true })).toBeVisible();
      }
      // The compressor's streamed summary fills its own bubble.
      await expect(chatBox(page).locator('[data-role="ai"]', { hasText: 'Compresor Local (0 Tokens)' })).toContainText('TypeError en linea 42');

      const modelCalls = ['ollama.generate', 'ollama.chat', 'openai.chat', 'anthropic.messages'];
      const order = server.requests().map((r) => r.route).filter((r) => modelCalls.includes(r ?? ''));
      expect(order).toEqual(['ollama.generate', 'openai.chat']);
      const [compress] = generated();
      expect(compress.model).toBe('llama3:latest');
      expect(compress.prompt.startsWith('Actúa exclusivamente como un COMPRESOR DE DATOS TÉCNICOS.\n')).toBe(true);
      expect(compress.prompt).toContain(`--- INICIO DEL TEXTO ---\n${log}\n--- FIN DEL TEXTO ---\nSALIDA CONDENSADA:`);

      // Only the Ollama and Anthropic endpoints point at the scripted server.
      const [expert] = server.requests('openai.chat');
      expect(expert.body.model).toBe('claude-3-7-sonnet-20250219');
      expect(expert.headers.authorization).toBe(`Bearer ${key}`);
      const prompt = lastUserText(expert);
      expect(prompt.startsWith('Actúa como Ingeniero de Software Principal.')).toBe(true);
      expect(prompt).toContain('--- CONTEXTO TÉCNICO RESUMIDO ---\nTypeError en linea 42\n\n--- PETICIÓN ---\n' + log);
    } finally {
      await deleteSecureCredential(page, 'kelt_anthropic_key');
    }
  });
});
