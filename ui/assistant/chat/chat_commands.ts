// The chat's two commands: "/ppt {topic}" builds a slide deck through the companion and downloads
// it; "/imagen {prompt}" asks the image model for a picture.
import type { ProviderRecord } from '../providers/types';
import type { ChatMessage } from './message';

export interface CommandDeps {
  post(message: ChatMessage): void;
  setThinking(on: boolean): void;
  activeRecord(): ProviderRecord;
  generate(record: ProviderRecord, prompt: string): Promise<string>;
  generateImage(key: string, prompt: string): Promise<string>;
  /** POST /api/generate/ppt with the deck; the file's bytes, or a throw on a failure status. */
  buildDeck(deck: unknown): Promise<Blob>;
  download(blob: Blob, fileName: string): void;
}

const DECK_TEMPLATE =
  '{"title": "Título Principal", "slides": [{"title": "Título diapositiva", "bullets": ["Punto 1", "Punto 2"], "speakerNotes": "Notas para el orador"}]}';

export const deckPrompt = (topic: string) =>
  `Actúa como un experto creador de presentaciones. Crea una presentación sobre: "${topic}". Devuelve ÚNICAMENTE un objeto JSON válido con la siguiente estructura, sin texto adicional ni bloques de código Markdown: ${DECK_TEMPLATE}`;

export function deckFileName(topic: string): string {
  return `${topic.toLowerCase().replace(/[^a-z0-9]/g, '_')}.pptx`;
}

export function parseDeck(answer: string): unknown {
  return JSON.parse(answer.replace(/```(json)?/g, '').trim());
}

/** The command a request text names, if any. */
export function commandOf(text: string): { name: 'ppt' | 'imagen'; argument: string } | null {
  const trimmed = text.trim();
  if (trimmed.startsWith('/ppt ')) return { name: 'ppt', argument: trimmed.replace('/ppt', '').trim() };
  if (trimmed.startsWith('/imagen ')) return { name: 'imagen', argument: trimmed.replace('/imagen', '').trim() };
  return null;
}

async function slideDeck(text: string, topic: string, deps: CommandDeps): Promise<void> {
  deps.post({ role: 'user', text });
  deps.post({ role: 'system', text: `🧠 **PPT-Vision:** Generando estructura y diapositivas para "${topic}"...` });
  deps.setThinking(true);
  try {
    const deck = parseDeck(await deps.generate(deps.activeRecord(), deckPrompt(topic)));
    deps.download(await deps.buildDeck(deck), deckFileName(topic));
    deps.post({ role: 'ai', text: `✅ **Presentación PPTX generada y descargada exitosamente:** ${topic}` });
  } catch (error) {
    console.error('Error generando la presentación:', error);
    deps.post({ role: 'ai', text: '❌ Error generando la presentación: Verifique la API o el Backend.' });
  }
}

async function picture(text: string, prompt: string, deps: CommandDeps): Promise<void> {
  deps.post({ role: 'user', text });
  deps.post({ role: 'system', text: `🎨 **Pixel-Art:** Generando imagen para "${prompt}" (DALL-E 3)...` });
  deps.setThinking(true);
  try {
    const url = await deps.generateImage(deps.activeRecord().apiKey, prompt);
    deps.post({
      role: 'ai',
      text:
        'Aquí tienes la imagen generada:\n\n' +
        `<img src="${url}" style="max-width: 100%; border-radius: 8px; margin: 10px 0;" alt="Generated Image" />\n\n` +
        `[📥 Descargar Imagen](${url})`,
      picture: url,
    });
  } catch (error) {
    deps.post({ role: 'ai', text: `❌ Error generando la imagen: ${error instanceof Error ? error.message : String(error)}` });
  }
}

/** Runs the command the text names; false when it names none. The caller clears the flags. */
export async function runChatCommand(text: string, deps: CommandDeps): Promise<boolean> {
  const command = commandOf(text);
  if (!command) return false;
  if (command.name === 'ppt') await slideDeck(text, command.argument, deps);
  else await picture(text, command.argument, deps);
  return true;
}
