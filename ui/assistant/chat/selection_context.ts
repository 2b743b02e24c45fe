// The editor selection handed to the chat for its next request: a badge for the input area and
// the block put in front of the request text.

export interface SelectionContext {
  badge: string;
  block: string;
}

const FENCE = '```';

export function selectionContext(fileName: string, selection: string): { context: SelectionContext; notice: string } {
  const lines = selection.split('\n').length;
  return {
    context: {
      badge: `${fileName} · ${lines} líneas seleccionadas`,
      block: `[Contexto — ${fileName}]\n${FENCE}\n${selection}\n${FENCE}`,
    },
    notice: `📎 Contexto adjunto: **${fileName}** (${lines} líneas). Escribe tu pregunta.`,
  };
}
