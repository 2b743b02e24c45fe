import { describe, expect, it, vi } from 'vitest';
import { commandOf, deckFileName, runChatCommand, type CommandDeps } from './chat_commands';
import type { ChatMessage } from './message';

const RECORD = { provider: 'openai', name: 'OpenAI', baseUrl: 'https://api.openai.com', model: 'gpt-4o', apiKey: 'sk-1' };

function deps(overrides: Partial<CommandDeps> = {}) {
  const posted: ChatMessage[] = [];
  const downloads: string[] = [];
  const all: CommandDeps = {
    post: (m) => void posted.push(m),
    setThinking: () => {},
    activeRecord: () => RECORD,
    generate: async () => '```json\n{"title": "Ventas", "slides": []}\n```',
    generateImage: async () => 'https://img.test/a.png',
    buildDeck: async () => new Blob(['pptx']),
    download: (_blob, name) => void downloads.push(name),
    ...overrides,
  };
  return { all, posted, downloads };
}

describe('chat commands', () => {
  it.each([
    ['/ppt Ventas 2025', { name: 'ppt', argument: 'Ventas 2025' }],
    ['  /imagen un gato  ', { name: 'imagen', argument: 'un gato' }],
    ['/ppt', null],
    ['/pptx algo', null],
    ['hola /ppt algo', null],
  ])('%j names %o', (text, command) => {
    expect(commandOf(text)).toEqual(command);
  });

  it.each([
    ['Ventas 2025', 'ventas_2025.pptx'],
    ['Año Fiscal: Q1', 'a_o_fiscal__q1.pptx'],
  ])('a deck on %j is saved as %j', (topic, name) => {
    expect(deckFileName(topic)).toBe(name);
  });

  it('a deck answer in a fence is parsed, built and downloaded', async () => {
    const buildDeck = vi.fn(async () => new Blob(['x']));
    const { all, posted, downloads } = deps({ buildDeck });
    expect(await runChatCommand('/ppt Ventas 2025', all)).toBe(true);
    expect(buildDeck).toHaveBeenCalledWith({ title: 'Ventas', slides: [] });
    expect(downloads).toEqual(['ventas_2025.pptx']);
    expect(posted.at(-1)?.text).toBe('✅ **Presentación PPTX generada y descargada exitosamente:** Ventas 2025');
  });

  it.each([
    ['an answer that is not JSON', { generate: async () => 'lo siento' }],
    ['a refused build', { buildDeck: async () => Promise.reject(new Error('HTTP error 500')) }],
  ] as [string, Partial<CommandDeps>][])('%s fails the deck with one message', async (_case, failing) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { all, posted, downloads } = deps(failing);
    await runChatCommand('/ppt Ventas', all);
    expect(downloads).toEqual([]);
    expect(posted.at(-1)?.text).toBe('❌ Error generando la presentación: Verifique la API o el Backend.');
  });

  it('a generated image is answered with its picture', async () => {
    const url = 'https://imagenes.example/gato.png';
    const { all, posted } = deps({ generateImage: async () => url });
    await runChatCommand('/imagen un gato', all);
    expect(posted.at(-1)).toEqual({
      role: 'ai',
      text:
        'Aquí tienes la imagen generada:\n\n' +
        `<img src="${url}" style="max-width: 100%; border-radius: 8px; margin: 10px 0;" alt="Generated Image" />\n\n` +
        `[📥 Descargar Imagen](${url})`,
      picture: url,
    });
  });

  it('an image failure shows its message', async () => {
    const { all, posted } = deps({ generateImage: async () => Promise.reject(new Error('API Key requerida')) });
    await runChatCommand('/imagen un gato', all);
    expect(posted.map((m) => m.role)).toEqual(['user', 'system', 'ai']);
    expect(posted.at(-1)?.text).toBe('❌ Error generando la imagen: API Key requerida');
  });
});
