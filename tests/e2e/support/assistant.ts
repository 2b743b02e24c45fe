// The assistant against the scripted model server: the server in this process, and the host's
// stored AI configuration pointing the active Ollama record at it.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from '@playwright/test';
import type { ModelServer } from '../../fixtures/model-server/server.mjs';
import type { Workspace } from './workspace';

export const CHAT_MODEL = 'llama3:latest';

declare global {
  interface Window {
    __KELT_CHAT__?: { send(text: string, toolHint?: string): Promise<void>; stop(): void };
  }
}

export async function startModelServer(): Promise<ModelServer> {
  // Loaded on demand: the server's module has a top-level await (its standalone mode) that the
  // suites' CommonJS loading cannot require.
  const { start } = await import('../../fixtures/model-server/server.mjs');
  return start({ port: 0, cors: 'on', models: { ollama: [CHAT_MODEL] } });
}

/** What `save_ai_config` would have written: the active record on the scripted server. */
export function useModelServer(ws: Workspace, server: ModelServer, model = CHAT_MODEL): void {
  writeAiRecord(ws, { provider: 'ollama', name: 'Ollama (Local)', baseUrl: server.url, model, apiKey: '' });
}

/** The chat's send with a tool hint, so the built-in tools are offered whatever the intent. */
export async function sendWithTools(page: Page, text: string): Promise<void> {
  await page.evaluate((t) => void window.__KELT_CHAT__!.send(t, 'replace_in_file'), text);
}

/** The tool results the model received, in order, across every chat request so far. */
export function toolResults(server: ModelServer): string[] {
  const last = server.requests('ollama.chat').at(-1);
  const messages = (last?.body?.messages ?? []) as { role: string; content: string }[];
  return messages.filter((m) => m.role === 'tool').map((m) => m.content);
}

export const chatBox = (page: Page) => page.getByTestId('chat-box');
export const chatInput = (page: Page) => chatBox(page).getByRole('textbox');

/** Types a request into the chat's line and sends it with Enter, as a person would. */
export async function typeAndSend(page: Page, text: string): Promise<void> {
  await chatInput(page).fill(text);
  await chatInput(page).press('Enter');
}

/** The host's active AI configuration file, as `save_ai_config` writes it. */
export function writeAiRecord(ws: Workspace, record: Record<string, string>): void {
  const folder = path.join(ws.home, '.quillfencode');
  mkdirSync(folder, { recursive: true });
  writeFileSync(path.join(folder, 'ai_config.json'), JSON.stringify(record));
}

/** Points the interface's provider endpoints (local Ollama, cloud APIs) at the scripted server. */
export async function pointEndpointsAt(page: Page, server: ModelServer, names: string[]): Promise<void> {
  const endpoints = Object.fromEntries(names.map((name) => [name, server.url]));
  await page.addInitScript((e) => {
    (window as { __KELT_PROVIDER_ENDPOINTS__?: object }).__KELT_PROVIDER_ENDPOINTS__ = e;
  }, endpoints);
}

type HostBridge = { __KELT_HOST__: { invoke(command: string, args: object): Promise<unknown> } };

/** A secret in the host's secure credential store (the real keyring), through the page's bridge. */
export async function saveSecureCredential(page: Page, account: string, credential: string): Promise<void> {
  await page.evaluate(
    ([account, credential]) => (window as unknown as HostBridge).__KELT_HOST__.invoke('save_secure_credential', { account, credential }),
    [account, credential],
  );
}

export async function deleteSecureCredential(page: Page, account: string): Promise<void> {
  await page.evaluate((account) => (window as unknown as HostBridge).__KELT_HOST__.invoke('delete_secure_credential', { account }), account);
}

/** The text of the newest user message of a chat request, whether one string or text parts. */
export function lastUserText(request: { body?: { messages?: { role: string; content: unknown }[] } }): string {
  const content = request.body?.messages?.filter((m) => m.role === 'user').at(-1)?.content;
  if (typeof content === 'string') return content;
  return Array.isArray(content) ? content.map((part: { text?: string }) => part.text ?? '').join('') : '';
}
