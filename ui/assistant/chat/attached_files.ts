// Files attached with "@": read and put in front of the request text.

const FENCE = '```';

/** The block of the attached files that could be read; one that cannot is left out and logged. */
export async function attachedFilesBlock(paths: readonly string[], read: (path: string) => Promise<string>): Promise<string> {
  let block = '## Archivos Adjuntos Seleccionados Manualmente (@):\n';
  for (const path of paths) {
    try {
      const content = await read(path);
      block += `\n### Archivo: ${path}\n${FENCE}\n${content}\n${FENCE}\n`;
    } catch (error) {
      console.error(`No se pudo leer el adjunto ${path}:`, error);
    }
  }
  return block;
}

const MENTION_LIMIT = 15;

/** The "@" word being typed at the end of the line, without its "@"; null when there is none. */
export function mentionQuery(line: string): string | null {
  const last = line.split(' ').at(-1) ?? '';
  return last.startsWith('@') ? last.slice(1) : null;
}

export function mentionMatches(paths: readonly string[], query: string): string[] {
  const wanted = query.toLowerCase();
  return paths.filter((p) => p.toLowerCase().includes(wanted)).slice(0, MENTION_LIMIT);
}

/** The line with the "@" word at its end removed. */
export function withoutMention(line: string): string {
  const words = line.split(' ');
  words.pop();
  return words.join(' ');
}
