// Reading streamed turns: fragments, reasoning, escapes, cut characters, the Ollama fallback and
// the failure texts of each family.
import { describe, expect, it } from 'vitest';
import { NO_BACKEND_PROVIDER, OLLAMA_UNAVAILABLE_NOTICE, streamChatTurn, streamRewrite } from './chat_turn';
import { generateOnce } from './generate_once';
import { pieceLog, record, SESSION_TOKEN, useModelServer } from './test_support';
import type { WireMessage } from './types';

const server = useModelServer();
const messages: WireMessage[] = [{ role: 'system', content: 'S' }, { role: 'user', content: 'Hola' }];
const chat = { precise: false };

describe('OpenAI-compatible streams', () => {
  it('sends one "/v1" when the base already ends in it', async () => {
    await streamChatTurn(record('openai', `${server().url}/v1`, 'gpt-4o'), messages, undefined, chat, () => {});
    expect(server().requests('openai.chat')[0].path).toBe('/v1/chat/completions');
  });

  it('merges a tool call sent in fragments into one call', async () => {
    server().script('openai.chat', {
      content: 'Voy a leerlo.',
      toolCalls: [{ id: 'call_7', name: 'read_file', arguments: '{"path":"/p/main.ts"}', argumentPieces: ['{"pa', 'th":"/p/', 'main.ts"}'] }],
    });
    const result = await streamChatTurn(record('openai', server().url, 'gpt-4o'), messages, undefined, chat, () => {});
    expect(result).toEqual({
      content: 'Voy a leerlo.',
      thinking: '',
      tool_calls: [{ id: 'call_7', type: 'function', function: { name: 'read_file', arguments: '{"path":"/p/main.ts"}' } }],
    });
  });

  it('keeps arguments sent in the first fragment and drops indices that never came', async () => {
    const event = (delta: unknown) => `data: ${JSON.stringify({ choices: [{ index: 0, delta }] })}\n\n`;
    server().script('openai.chat', {
      raw: [
        event({ tool_calls: [{ index: 0, id: 'a', type: 'function', function: { name: 'list_directory', arguments: '{"path":"/"}' } }] }),
        event({ tool_calls: [{ index: 2, id: 'b', function: { name: 'read_', arguments: '' } }] }),
        event({ tool_calls: [{ index: 2, function: { name: 'read_file', arguments: '{}' } }] }),
        'data: [DONE]\n\n',
      ],
    });
    const result = await streamChatTurn(record('openai', server().url, 'gpt-4o'), messages, undefined, chat, () => {});
    expect(result.tool_calls).toEqual([
      { id: 'a', type: 'function', function: { name: 'list_directory', arguments: '{"path":"/"}' } },
      { id: 'b', type: 'function', function: { name: 'read_file', arguments: '{}' } },
    ]);
  });

  it('keeps reasoning apart: a reasoning-only stream has empty content', async () => {
    server().script('openai.chat', { thinking: ['Pienso ', 'despacio.'], content: [] });
    const log = pieceLog();
    const result = await streamChatTurn(record('openai', server().url, 'deepseek-reasoner'), messages, undefined, chat, log.onPiece);
    expect(result.content).toBe('');
    expect(result.thinking).toBe('Pienso despacio.');
    expect(log.pieces).toEqual([{ text: 'Pienso ', isThinking: true }, { text: 'despacio.', isThinking: true }]);
  });

  it('skips broken lines and stops at [DONE]', async () => {
    const chunk = (content: string) => `data: ${JSON.stringify({ choices: [{ delta: { content } }] })}\n\n`;
    server().script('openai.chat', { raw: [chunk('uno '), 'data: {"choices": [\n\n', ': comentario\n', chunk('dos'), 'data: [DONE]\n\n', chunk(' tres')] });
    const result = await streamChatTurn(record('openai', server().url, 'gpt-4o'), messages, undefined, chat, () => {});
    expect(result.content).toBe('uno dos');
  });

  it('reads the companion proxy stream for a turn without a key', async () => {
    server().script('companion.proxy', { content: ['Respuesta ', 'vía proxy'] });
    const result = await streamChatTurn(record('openai', server().url, 'local-model', ''), messages, undefined, chat, () => {});
    expect(result.content).toBe('Respuesta vía proxy');
  });
});

describe('Ollama streams', () => {
  it('passes answer, reasoning and whole tool calls', async () => {
    server().script('ollama.chat', { thinking: 'hmm', content: ['Leo ', 'el archivo'], toolCalls: [{ name: 'read_file', arguments: { path: '/p/a.ts' } }] });
    const log = pieceLog();
    const result = await streamChatTurn(record('ollama', server().url, 'llama3', ''), messages, undefined, chat, log.onPiece);
    expect(result).toEqual({ content: 'Leo el archivo', thinking: 'hmm', tool_calls: [{ function: { name: 'read_file', arguments: { path: '/p/a.ts' } } }] });
    expect(log.pieces[0]).toEqual({ text: 'hmm', isThinking: true });
  });

  it('sends a picture as Ollama expects it: text content and bare base64', async () => {
    const withImage: WireMessage[] = [{ role: 'user', content: [{ type: 'text', text: '¿Qué ves?' }, { type: 'image_url', image_url: { url: 'data:image/png;base64,iVBORw0K' } }] }];
    await streamChatTurn(record('ollama', server().url, 'llama3', ''), withImage, undefined, chat, () => {});
    expect(server().requests('ollama.chat')[0].body.messages).toEqual([{ role: 'user', content: '¿Qué ves?', images: ['iVBORw0K'] }]);
  });
});

describe('Ollama failure fallback', () => {
  it('answers a missing model (404) through the companion, after the notice', async () => {
    server().script('companion.auto', { content: 'Respuesta del backend' });
    const log = pieceLog();
    const result = await streamChatTurn(record('ollama', server().url, 'no-such-model', ''), messages, undefined, chat, log.onPiece);
    expect(server().requests('ollama.chat')).toHaveLength(1);
    expect(log.pieces.map((p) => p.text)).toEqual([OLLAMA_UNAVAILABLE_NOTICE('no-such-model'), 'Respuesta del backend']);
    expect(OLLAMA_UNAVAILABLE_NOTICE('m')).toBe('\n⚡ Ollama no disponible (modelo: m). Usando proveedor del backend...\n');
    expect(result).toEqual({ content: 'Respuesta del backend', thinking: '', tool_calls: [] });
    const [auto] = server().requests('companion.auto');
    expect(auto.headers.authorization).toBe(`Bearer ${SESSION_TOKEN}`);
    expect(auto.text).toBe(JSON.stringify({ messages, max_tokens: 1200 }));
  });

  it.each([
    ['a 400', { status: 400, error: 'invalid options' }],
    ['an error naming the model', { status: 500, error: 'model requires more system memory' }],
    ['a stream broken off', { content: ['Empiezo', ' y corto'], cutAfterBytes: 60 }],
  ])('falls back on %s', async (_name, reply) => {
    server().script('ollama.chat', reply);
    server().script('companion.auto', { content: 'ok' });
    const result = await streamChatTurn(record('ollama', server().url, 'llama3', ''), messages, undefined, chat, () => {});
    expect(result.content).toBe('ok');
  });

  it('falls back when the server cannot be reached', async () => {
    server().script('companion.auto', { body: { choices: [{ message: {} }] } });
    const result = await streamChatTurn(record('ollama', 'http://127.0.0.1:9', 'llama3', ''), messages, undefined, chat, () => {});
    expect(result.content).toBe('Sin respuesta del proveedor.');
  });

  it.each([
    ['the companion error', { status: 503, error: 'Cuota agotada' }, '\n⚠️ Cuota agotada'],
    ['the dashboard hint without one', { status: 502, body: {} }, `\n⚠️ ${NO_BACKEND_PROVIDER}`],
  ])('shows %s when the companion refuses, adding nothing to the content', async (_name, reply, shown) => {
    server().script('companion.auto', reply);
    const log = pieceLog();
    const result = await streamChatTurn(record('ollama', server().url, 'missing', ''), messages, undefined, chat, log.onPiece);
    expect(log.pieces.at(-1)?.text).toBe(shown);
    expect(result.content).toBe('');
  });

  it("ends the turn with the server's error text on a 500", async () => {
    server().script('ollama.chat', { status: 500, error: 'llama runner process has terminated' });
    await expect(streamChatTurn(record('ollama', server().url, 'llama3', ''), messages, undefined, chat, () => {})).rejects.toThrow('llama runner process has terminated');
    expect(server().requests('companion.auto')).toHaveLength(0);
  });
});

describe('stopping a turn', () => {
  it.each([
    ['ollama', 'ollama.chat', ''],
    ['openai', 'openai.chat', 'sk-test'],
    ['openai', 'companion.proxy', ''],
  ] as const)('aborts a stalled %s stream (%s) without falling back', async (provider, route, key) => {
    server().script(route, { content: ['Empiezo', ' y sigo', ' mucho después'], gapMs: 10_000 });
    const stop = new AbortController();
    const pieces: string[] = [];
    setTimeout(() => stop.abort(), 300);
    const turn = streamChatTurn(record(provider, server().url, 'llama3', key), messages, undefined, chat, (text) => pieces.push(text), stop.signal);
    await expect(turn).rejects.toThrow();
    expect(pieces.join('')).not.toContain('mucho después');
    expect(server().requests('companion.auto')).toHaveLength(0);
  });
});

describe('Gemini streams', () => {
  it('decodes quotes, backslashes, line breaks and unicode escapes', async () => {
    server().script('gemini.stream', {
      raw: [
        '[{"candidates": [{"content": {"parts": [{"text": "Usa \\"const\\" y \\\\n\\n"}], "role": "model"}}]}',
        '\n,\r\n{"candidates": [{"content": {"parts": [{"text": "caf\\u00e9 \\ud83e\\udd99\\ttab"}], "role": "model"}, "finishReason": "STOP"}]}\n]',
      ],
    });
    const log = pieceLog();
    const result = await streamChatTurn(record('gemini', server().url, 'gemini-1.5-pro'), messages, undefined, chat, log.onPiece);
    expect(result.content).toBe('Usa "const" y \\n\ncafé 🦙\ttab');
    expect(log.pieces.map((p) => p.text)).toEqual(['Usa "const" y \\n\n', 'café 🦙\ttab']);
  });
});

describe('a stream cut inside a multi-byte character', () => {
  const text = 'a😀ñ€b';
  const encoder = new TextEncoder();
  const bodies = {
    ollama: () => JSON.stringify({ message: { role: 'assistant', content: text }, done: false }) + '\n',
    openai: () => `data: ${JSON.stringify({ choices: [{ delta: { content: text } }] })}\n\ndata: [DONE]\n\n`,
    gemini: () => `[${JSON.stringify({ candidates: [{ content: { parts: [{ text }] } }] })}]`,
  };
  const routes = { ollama: 'ollama.chat', openai: 'openai.chat', gemini: 'gemini.stream' } as const;

  it.each(Object.keys(bodies) as (keyof typeof bodies)[])('%s: every cut position yields the text intact', async (family) => {
    const bytes = encoder.encode(bodies[family]());
    const textBytes = encoder.encode(text);
    const start = bytes.findIndex((_, i) => textBytes.every((b, j) => bytes[i + j] === b));
    for (let cut = start + 1; cut < start + textBytes.length; cut++) {
      server().script(routes[family], { raw: [Array.from(bytes.slice(0, cut)), Array.from(bytes.slice(cut))], gapMs: 5 });
      const result = await streamChatTurn(record(family, server().url, family === 'ollama' ? 'llama3' : 'm'), messages, undefined, chat, () => {});
      expect(result.content, `cut at byte ${cut - start} of the text`).toBe(text);
    }
  });
});

describe('failure texts', () => {
  const url = () => server().url;
  it.each([
    ['Ollama stream', 'ollama.chat', { status: 503, error: 'server busy' }, () => streamRewrite(record('ollama', url(), 'llama3', ''), 's', 'u', () => {}), 'server busy'],
    ['OpenAI-compatible stream', 'openai.chat', { status: 401, error: 'Incorrect API key provided' }, () => streamChatTurn(record('openai', url(), 'gpt-4o'), messages, undefined, chat, () => {}), 'Incorrect API key provided'],
    ['companion proxy', 'companion.proxy', { status: 403, error: 'Sesión caducada' }, () => streamChatTurn(record('groq', url(), 'm', ''), messages, undefined, chat, () => {}), 'Sesión caducada'],
    ['Gemini stream', 'gemini.stream', { status: 400, error: 'API key not valid. Please pass a valid API key.' }, () => streamChatTurn(record('gemini', url(), 'gemini-1.5-pro'), messages, undefined, chat, () => {}), 'API key not valid. Please pass a valid API key.'],
    ['Anthropic Messages', 'anthropic.messages', { status: 529, error: 'Overloaded' }, () => generateOnce(record('anthropic', url(), 'claude'), 'p', { use: 'codeHealth' }), 'Overloaded'],
    ['a reply that is not JSON', 'openai.chat', { status: 502, body: '<html>Bad Gateway</html>' }, () => streamRewrite(record('openai', url(), 'gpt-4o'), 's', 'u', () => {}), 'HTTP error 502'],
    ['hover, Ollama', 'ollama.generate', { status: 500, error: 'x' }, () => generateOnce(record('ollama', url(), 'llama3', ''), 'p', { use: 'hover' }), 'Ollama Error: 500'],
    ['Error Shield, Ollama', 'ollama.generate', { status: 404, error: 'x' }, () => generateOnce(record('ollama', url(), 'llama3', ''), 'p', { use: 'errorShield' }), 'Ollama Error: 404'],
    ['fill-in-the-middle, Ollama', 'ollama.generate', { status: 500, error: 'x' }, () => generateOnce(record('ollama', url(), 'llama3', ''), 'p', { use: 'fillInMiddle' }), 'Shadowpen Ollama error: 500'],
    ['hybrid compressor', 'ollama.generate', { status: 500, error: 'x' }, () => generateOnce(record('ollama', url(), 'llama3', ''), 'p', { use: 'compressor' }), 'Ollama fallback failed with status 500'],
    ['code generation, Ollama', 'ollama.generate', { status: 500, error: 'x' }, () => generateOnce(record('ollama', url(), 'llama3', ''), 'p', { use: 'codeGeneration' }), 'Ollama generation error: Internal Server Error'],
    ['code generation, OpenAI-compatible', 'openai.chat', { status: 429, error: 'x' }, () => generateOnce(record('openai', url(), 'gpt-4o'), 'p', { use: 'codeGeneration' }), 'API generation error: Too Many Requests'],
  ] as const)('%s', async (_name, route, reply, run, message) => {
    server().script(route, reply);
    await expect(run()).rejects.toThrow(message);
  });
});

describe('single answers', () => {
  it('reads each form and falls back to chat when the completions call of a coder model fails', async () => {
    server().script('openai.completions', { status: 404, error: 'no completions here' });
    server().script('openai.chat', { content: 'return a + b;' });
    expect(await generateOnce(record('openai', server().url, 'qwen2.5-coder'), 'p', { use: 'fillInMiddle' })).toBe('return a + b;');
    server().script('openai.completions', { content: ' + b;' });
    expect(await generateOnce(record('openai', server().url, 'qwen2.5-coder'), 'p', { use: 'fillInMiddle' })).toBe(' + b;');
    server().script('ollama.chat', { content: '{"score": 90}' });
    expect(await generateOnce(record('ollama', server().url, 'llama3', ''), 'p', { use: 'codeHealth' })).toBe('{"score": 90}');
    server().script('anthropic.messages', { content: '{"score": 80}' });
    expect(await generateOnce(record('anthropic', server().url, 'claude'), 'p', { use: 'codeHealth' })).toBe('{"score": 80}');
  });

  it('reads a missing answer as empty text, and as "{}" for slide decks', async () => {
    server().script('openai.chat', { body: { choices: [] } }, { body: { choices: [] } });
    expect(await generateOnce(record('openai', server().url, 'gpt-4o'), 'p', { use: 'hover' })).toBe('');
    expect(await generateOnce(record('openai', server().url, 'gpt-4o'), 'p', { use: 'slideDeck' })).toBe('{}');
    server().script('gemini.generate', { body: { candidates: [] } });
    expect(await generateOnce(record('gemini', server().url, 'gemini-1.5-pro'), 'p', { use: 'slideDeck' })).toBe('{}');
  });

  it('streams the compressor pieces in order', async () => {
    server().script('ollama.generate', { content: ['fn ', 'suma(a, b)'] });
    const pieces: string[] = [];
    expect(await generateOnce(record('ollama', '', 'llama3', ''), 'p', { use: 'compressor', onPiece: (t) => pieces.push(t) })).toBe('fn suma(a, b)');
    expect(pieces).toEqual(['fn ', 'suma(a, b)']);
  });

  it('lets a newer hover request abort the older one', async () => {
    server().script('openai.chat', { content: 'tarde', delayMs: 300 });
    const controller = new AbortController();
    const pending = generateOnce(record('openai', server().url, 'gpt-4o'), 'p', { use: 'hover', signal: controller.signal });
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
  });
});
