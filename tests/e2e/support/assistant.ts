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
export function useModelServer(ws: Workspace, server: ModelServer): void {
  const folder = path.join(ws.home, '.quillfencode');
  mkdirSync(folder, { recursive: true });
  const record = { provider: 'ollama', name: 'Ollama (Local)', baseUrl: server.url, model: CHAT_MODEL, apiKey: '' };
  writeFileSync(path.join(folder, 'ai_config.json'), JSON.stringify(record));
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
