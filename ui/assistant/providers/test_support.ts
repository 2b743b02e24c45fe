// Shared set-up of the model-layer suites: the scripted model server (which also answers the
// companion's two model endpoints), a host bridge that records the native commands, and a session.
import { afterAll, beforeAll, beforeEach } from 'vitest';
import { start, type ModelServer } from '../../../tests/fixtures/model-server/server.mjs';
import { setCompanionBaseUrl } from '../../lib/companion';
import { resetProviderEndpoints, setProviderEndpoints } from './endpoints';
import { KEY_SENTINEL } from './keys';
import { providerStore, resetProviderState } from './store';
import type { ProviderRecord } from './types';

export const STORED_KEY = 'sk-stored-123';
export const SESSION_TOKEN = 'tok-session-1';

export interface HostCall {
  cmd: string;
  args: Record<string, unknown> | undefined;
}

export interface HostAnswers {
  get_ai_config?: () => unknown;
  get_ai_api_key?: () => unknown;
  save_ai_config?: (args: Record<string, unknown> | undefined) => unknown;
}

/** Puts a host bridge in place that answers the AI configuration commands and records every call. */
export function installHost(answers: HostAnswers = {}): HostCall[] {
  const calls: HostCall[] = [];
  window.__KELT_HOST__ = {
    mode: 'desktop',
    async invoke(cmd: string, args?: object) {
      calls.push({ cmd, args: args as Record<string, unknown> | undefined });
      const answer = answers[cmd as keyof HostAnswers];
      if (answer) return (answer as (a: unknown) => unknown)(args);
      if (cmd === 'get_ai_api_key') return STORED_KEY;
      return null;
    },
    onEvent: () => () => {},
  };
  return calls;
}

/** Starts the server for the suite, points every endpoint and the companion at it. */
export function useModelServer(): () => ModelServer {
  let server: ModelServer;
  beforeAll(async () => {
    server = await start({ port: 0 });
  });
  afterAll(async () => {
    await server.close();
    resetProviderEndpoints();
    setCompanionBaseUrl(null);
  });
  beforeEach(() => {
    server.reset();
    resetProviderState();
    setProviderEndpoints({ ollama: server.url, openai: server.url, gemini: server.url, anthropic: server.url, lmstudio: server.url, gpt4all: server.url });
    setCompanionBaseUrl(server.url);
    localStorage.setItem('kelt_token', SESSION_TOKEN);
    providerStore.set({ storedKey: STORED_KEY });
    installHost();
  });
  return () => server;
}

export function record(provider: string, baseUrl: string, model: string, apiKey = KEY_SENTINEL, name = provider): ProviderRecord {
  return { provider, name, baseUrl, model, apiKey };
}

/** Collects the pieces handed to onPiece. */
export function pieceLog() {
  const pieces: { text: string; isThinking: boolean }[] = [];
  return {
    pieces,
    onPiece: (text: string, isThinking = false) => {
      pieces.push({ text, isThinking });
    },
    answer: () => pieces.filter((p) => !p.isThinking).map((p) => p.text).join(''),
    thinking: () => pieces.filter((p) => p.isThinking).map((p) => p.text).join(''),
  };
}
