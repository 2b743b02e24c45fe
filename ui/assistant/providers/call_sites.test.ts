// Every feature's request as the provider receives it: method, path, query, key headers and
// the exact body (members in order).
import { describe, expect, it } from 'vitest';
import { streamChatTurn, streamRewrite } from './chat_turn';
import { generateOnce } from './generate_once';
import { generateImage } from './image';
import { listProviderModels } from './listing';
import { pieceLog, record, SESSION_TOKEN, STORED_KEY, useModelServer } from './test_support';
import type { Route } from '../../../tests/fixtures/model-server/server.mjs';
import type { ToolDefinition, WireMessage } from './types';

const server = useModelServer();

const conversation: WireMessage[] = [
  { role: 'system', content: 'Eres KELT AI.' },
  { role: 'user', content: 'Hola' },
  { role: 'assistant', content: '¡Hola! ¿En qué te ayudo?' },
  { role: 'user', content: 'Lee "main.ts"' },
];
const tools: ToolDefinition[] = [
  { type: 'function', function: { name: 'read_file', description: 'Lee un archivo', parameters: { type: 'object', properties: { path: { type: 'string' } }, required: ['path'] } } },
];
const geminiConversation = {
  contents: [
    { role: 'user', parts: [{ text: 'Hola' }] },
    { role: 'model', parts: [{ text: '¡Hola! ¿En qué te ayudo?' }] },
    { role: 'user', parts: [{ text: 'Lee "main.ts"' }] },
  ],
  system_instruction: { parts: [{ text: 'Eres KELT AI.' }] },
};
const bearer = `Bearer ${STORED_KEY}`;
const prompt = 'Explica "map"';
const one = [{ role: 'user', content: prompt }];
const noop = () => {};

interface Case {
  name: string;
  run: (url: string) => Promise<unknown>;
  route: Route;
  method?: string;
  path: string;
  query?: Record<string, string>;
  /** Expected Authorization header; null: none sent. */
  auth: string | null;
  headers?: Record<string, string>;
  body?: unknown;
}

const cases: Case[] = [
  {
    name: 'agent turn, Ollama, precise, with tools',
    run: (url) => streamChatTurn(record('ollama', url, 'llama3', ''), conversation, tools, { precise: true }, noop),
    route: 'ollama.chat', path: '/api/chat', auth: null,
    body: { model: 'llama3', messages: conversation, tools, stream: true, options: { num_ctx: 8192, temperature: 0.1, top_p: 0.9, repeat_penalty: 1.1, num_predict: 2048 } },
  },
  {
    name: 'agent turn, Ollama, chat intent, no tools',
    run: (url) => streamChatTurn(record('ollama', url, 'llama3', ''), conversation, [], { precise: false }, noop),
    route: 'ollama.chat', path: '/api/chat', auth: null,
    body: { model: 'llama3', messages: conversation, stream: true, options: { num_ctx: 8192, temperature: 0.3, top_p: 0.9, repeat_penalty: 1.1, num_predict: 2048 } },
  },
  {
    name: 'agent turn, Gemini',
    run: (url) => streamChatTurn(record('gemini', url, 'gemini-1.5-pro'), conversation, tools, { precise: false }, noop),
    route: 'gemini.stream', path: '/v1beta/models/gemini-1.5-pro:streamGenerateContent', query: { key: STORED_KEY }, auth: null,
    body: { ...geminiConversation, generationConfig: { temperature: 0.4, maxOutputTokens: 8192, topP: 0.9 } },
  },
  {
    name: 'agent turn, OpenAI-compatible with a key',
    run: (url) => streamChatTurn(record('groq', url, 'llama-3.1-70b-versatile'), conversation, tools, { precise: true }, noop),
    route: 'openai.chat', path: '/v1/chat/completions', auth: bearer,
    body: { model: 'llama-3.1-70b-versatile', messages: conversation, tools, stream: true, temperature: 0.1, max_tokens: 8192, top_p: 0.9 },
  },
  {
    name: 'agent turn, Anthropic outside Code Health speaks OpenAI-compatible',
    run: (url) => streamChatTurn(record('anthropic', url, 'claude-3-5-sonnet-20241022'), conversation, undefined, { precise: false }, noop),
    route: 'openai.chat', path: '/v1/chat/completions', auth: bearer,
    body: { model: 'claude-3-5-sonnet-20241022', messages: conversation, stream: true, temperature: 0.3, max_tokens: 8192, top_p: 0.9 },
  },
  {
    name: 'agent turn without a key goes through the companion proxy',
    run: (url) => streamChatTurn(record('openai', url, 'local-model', ''), conversation, undefined, { precise: false }, noop),
    route: 'companion.proxy', path: '/api/chat/proxy', auth: `Bearer ${SESSION_TOKEN}`,
    body: { model: 'local-model', messages: conversation, stream: true, temperature: 0.3, max_tokens: 8192, top_p: 0.9, provider: 'openai' },
  },
  {
    name: 'inline edit, Ollama',
    run: (url) => streamRewrite(record('ollama', url, 'llama3', ''), 'SYS', 'USR', noop),
    route: 'ollama.chat', path: '/api/chat', auth: null,
    body: { model: 'llama3', messages: [{ role: 'system', content: 'SYS' }, { role: 'user', content: 'USR' }], stream: true, options: { temperature: 0.1 } },
  },
  {
    name: 'inline edit, Gemini',
    run: (url) => streamRewrite(record('gemini', url, 'gemini-1.5-pro'), 'SYS', 'USR', noop),
    route: 'gemini.stream', path: '/v1beta/models/gemini-1.5-pro:streamGenerateContent', query: { key: STORED_KEY }, auth: null,
    body: { contents: [{ role: 'user', parts: [{ text: 'USR' }] }], system_instruction: { parts: [{ text: 'SYS' }] }, generationConfig: { temperature: 0.1 } },
  },
  {
    name: 'inline edit, OpenAI-compatible',
    run: (url) => streamRewrite(record('openai', `${url}/v1`, 'gpt-4o-mini'), 'SYS', 'USR', noop),
    route: 'openai.chat', path: '/v1/chat/completions', auth: bearer,
    body: { model: 'gpt-4o-mini', messages: [{ role: 'system', content: 'SYS' }, { role: 'user', content: 'USR' }], stream: true, temperature: 0.1 },
  },
  {
    name: 'hover explanation, Ollama, base without scheme',
    run: (url) => generateOnce(record('ollama', url.replace('http://', ''), 'llama3', ''), prompt, { use: 'hover' }),
    route: 'ollama.generate', path: '/api/generate', auth: null,
    body: { model: 'llama3', prompt, stream: false, options: { num_predict: 80, temperature: 0.2 } },
  },
  {
    name: 'hover explanation, Gemini in the OpenAI form',
    run: (url) => generateOnce(record('gemini', url, 'gemini-1.5-pro'), prompt, { use: 'hover' }),
    route: 'openai.chat', path: '/v1/chat/completions', auth: bearer,
    body: { model: 'gemini-1.5-pro', messages: one, max_tokens: 80, temperature: 0.2 },
  },
  {
    name: 'Error Shield, Ollama',
    run: (url) => generateOnce(record('ollama', url, 'llama3', ''), prompt, { use: 'errorShield' }),
    route: 'ollama.generate', path: '/api/generate', auth: null,
    body: { model: 'llama3', prompt, stream: false, options: { num_predict: 200, temperature: 0.1 } },
  },
  {
    name: 'Error Shield, OpenAI-compatible',
    run: (url) => generateOnce(record('mistral', url, 'codestral-latest'), prompt, { use: 'errorShield' }),
    route: 'openai.chat', path: '/v1/chat/completions', auth: bearer,
    body: { model: 'codestral-latest', messages: one, max_tokens: 200, temperature: 0.1 },
  },
  {
    name: 'Code Health, Ollama',
    run: (url) => generateOnce(record('ollama', url, 'llama3', ''), prompt, { use: 'codeHealth' }),
    route: 'ollama.chat', path: '/api/chat', auth: null,
    body: { model: 'llama3', messages: one, stream: false },
  },
  {
    name: 'Code Health, Gemini',
    run: (url) => generateOnce(record('gemini', url, 'gemini-1.5-pro'), prompt, { use: 'codeHealth' }),
    route: 'gemini.generate', path: '/v1beta/models/gemini-1.5-pro:generateContent', query: { key: STORED_KEY }, auth: null,
    body: { contents: [{ role: 'user', parts: [{ text: prompt }] }] },
  },
  {
    name: 'Code Health, Anthropic Messages',
    run: (url) => generateOnce(record('anthropic', url, 'claude-3-5-sonnet-20241022'), prompt, { use: 'codeHealth' }),
    route: 'anthropic.messages', path: '/v1/messages', auth: null,
    headers: { 'x-api-key': STORED_KEY, 'anthropic-version': '2023-06-01' },
    body: { model: 'claude-3-5-sonnet-20241022', max_tokens: 1024, messages: one },
  },
  {
    name: 'Code Health, OpenAI-compatible, no sampling fields',
    run: (url) => generateOnce(record('openai', url, 'gpt-4o-mini'), prompt, { use: 'codeHealth' }),
    route: 'openai.chat', path: '/v1/chat/completions', auth: bearer,
    body: { model: 'gpt-4o-mini', messages: one },
  },
  {
    name: 'slide deck, Ollama',
    run: (url) => generateOnce(record('ollama', url, 'llama3', ''), prompt, { use: 'slideDeck' }),
    route: 'ollama.generate', path: '/api/generate', auth: null,
    body: { model: 'llama3', prompt, stream: false, format: 'json' },
  },
  {
    name: 'slide deck, Gemini also sends the key as a bearer',
    run: (url) => generateOnce(record('gemini', url, 'gemini-1.5-pro'), prompt, { use: 'slideDeck' }),
    route: 'gemini.generate', path: '/v1beta/models/gemini-1.5-pro:generateContent', query: { key: STORED_KEY }, auth: bearer,
    body: { contents: [{ role: 'user', parts: [{ text: prompt }] }] },
  },
  {
    name: 'slide deck, OpenAI-compatible',
    run: (url) => generateOnce(record('openai', url, 'gpt-4o-mini'), prompt, { use: 'slideDeck' }),
    route: 'openai.chat', path: '/v1/chat/completions', auth: bearer,
    body: { model: 'gpt-4o-mini', messages: one, response_format: { type: 'json_object' } },
  },
  {
    name: 'swarm multiplex',
    run: (url) => generateOnce(record('ollama', url, 'qwen2.5-coder:7b', ''), prompt, { use: 'swarm' }),
    route: 'ollama.generate', path: '/api/generate', auth: null,
    body: { model: 'qwen2.5-coder:7b', prompt, stream: false, options: { num_predict: 2048, temperature: 0.3 } },
  },
  {
    name: 'hybrid compressor, always the local Ollama server',
    run: () => generateOnce(record('ollama', 'http://192.0.2.1:9', 'llama3', ''), prompt, { use: 'compressor' }),
    route: 'ollama.generate', path: '/api/generate', auth: null,
    body: { model: 'llama3', prompt, stream: true },
  },
  {
    name: 'fill-in-the-middle, Ollama',
    run: (url) => generateOnce(record('ollama', url, 'qwen2.5-coder:7b', ''), prompt, { use: 'fillInMiddle' }),
    route: 'ollama.generate', path: '/api/generate', auth: null,
    body: { model: 'qwen2.5-coder:7b', prompt, stream: false, options: { num_predict: 60, temperature: 0.1, stop: ['\n', ';', '{'] } },
  },
  {
    name: 'fill-in-the-middle, coder model tries completions first',
    run: (url) => generateOnce(record('openai', url, 'deepseek-coder'), prompt, { use: 'fillInMiddle' }),
    route: 'openai.completions', path: '/v1/completions', auth: bearer,
    body: { model: 'deepseek-coder', prompt, max_tokens: 60, temperature: 0.1, stop: ['\n', '```', '<|file_separator|>'] },
  },
  {
    name: 'fill-in-the-middle, other model goes to chat',
    run: (url) => generateOnce(record('openai', url, 'gpt-4o-mini'), prompt, { use: 'fillInMiddle' }),
    route: 'openai.chat', path: '/v1/chat/completions', auth: bearer,
    body: { model: 'gpt-4o-mini', messages: one, max_tokens: 60, temperature: 0.1, stop: ['\n', '```'] },
  },
  {
    name: 'code generation, Ollama',
    run: (url) => generateOnce(record('ollama', url, 'llama3', ''), prompt, { use: 'codeGeneration' }),
    route: 'ollama.generate', path: '/api/generate', auth: null,
    body: { model: 'llama3', prompt, stream: false, options: { temperature: 0.2 } },
  },
  {
    name: 'code generation, OpenAI-compatible, base already ending in /v1',
    run: (url) => generateOnce(record('openai', `${url}/v1`, 'gpt-4o'), prompt, { use: 'codeGeneration' }),
    route: 'openai.chat', path: '/v1/chat/completions', auth: bearer,
    body: { model: 'gpt-4o', messages: one, temperature: 0.2 },
  },
  {
    name: "escalated code generation, Gemini's own protocol with the key in the query",
    run: (url) => generateOnce(record('gemini', url, 'gemini-1.5-pro', 'AIza-routing'), prompt, { use: 'codeEscalation' }),
    route: 'gemini.generate', path: '/v1beta/models/gemini-1.5-pro:generateContent', query: { key: 'AIza-routing' }, auth: null,
    body: { contents: [{ role: 'user', parts: [{ text: prompt }] }], generationConfig: { temperature: 0.2 } },
  },
  {
    name: 'model listing, OpenAI-compatible',
    run: (url) => listProviderModels(record('openai', url, 'gpt-4o-mini', '', 'OpenAI'), '__keychain__'),
    route: 'openai.models', method: 'GET', path: '/v1/models', auth: bearer,
  },
  {
    name: "model listing, Gemini, on Gemini's endpoint",
    run: () => listProviderModels(record('gemini', 'http://192.0.2.1:9', 'gemini-1.5-pro'), STORED_KEY),
    route: 'gemini.models', method: 'GET', path: '/v1beta/models', query: { key: STORED_KEY }, auth: null,
  },
  {
    name: 'image',
    run: () => generateImage('__keychain__', 'un gato'),
    route: 'openai.images', path: '/v1/images/generations', auth: bearer,
    body: { model: 'dall-e-3', prompt: 'un gato', n: 1, size: '1024x1024' },
  },
];

describe('call sites', () => {
  it.each(cases)('$name', async (c) => {
    await c.run(server().url);
    const received = server().requests(c.route);
    expect(received).toHaveLength(1);
    const [req] = received;
    expect(req.method).toBe(c.method ?? 'POST');
    expect(req.path).toBe(c.path);
    expect(req.query).toEqual(c.query ?? {});
    expect(req.headers.authorization).toBe(c.auth ?? undefined);
    for (const [name, value] of Object.entries(c.headers ?? {})) expect(req.headers[name]).toBe(value);
    if (c.body !== undefined) {
      expect(req.headers['content-type']).toBe('application/json');
      expect(req.text).toBe(JSON.stringify(c.body));
    }
    expect(JSON.stringify(server().requests())).not.toContain('__keychain__');
  });
});

describe('the key sentinel', () => {
  it('is replaced by the stored key in every request and never sent', async () => {
    const pieces = pieceLog();
    for (const c of cases) await c.run(server().url);
    await streamRewrite(record('groq', server().url, 'm'), 's', 'u', pieces.onPiece);
    const all = JSON.stringify(server().requests());
    expect(all).not.toContain('__keychain__');
    expect(all).toContain(STORED_KEY);
  });
});
