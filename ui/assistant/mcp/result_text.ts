// A tool call's result as the text the model reads: text parts as they are, images and audio as a
// short note, embedded resources by their text or address; cut past the size limit.
import { MAX_MCP_RESULT_CHARS } from './settings';

interface ContentPart {
  type: string;
  text?: string;
  mimeType?: string;
  data?: string;
  uri?: string;
  name?: string;
  resource?: { uri?: string; text?: string; mimeType?: string };
}

export interface ToolCallResult {
  content?: ContentPart[];
  structuredContent?: unknown;
  isError?: boolean;
  toolResult?: unknown;
}

function approxBytes(base64: string | undefined): number {
  return base64 ? Math.floor((base64.length * 3) / 4) : 0;
}

function partText(part: ContentPart): string {
  switch (part.type) {
    case 'text':
      return part.text ?? '';
    case 'image':
      return `[Imagen ${part.mimeType ?? ''} de ${approxBytes(part.data)} bytes: no se incluye en el texto]`;
    case 'audio':
      return `[Audio ${part.mimeType ?? ''} de ${approxBytes(part.data)} bytes: no se incluye en el texto]`;
    case 'resource':
      return part.resource?.text ?? `[Recurso ${part.resource?.uri ?? ''}]`;
    case 'resource_link':
      return `[Recurso ${part.name ?? ''} ${part.uri ?? ''}]`.replace(/\s+]/, ']');
    default:
      return `[Contenido de tipo ${part.type}]`;
  }
}

export function toolResultText(result: ToolCallResult, maxChars = MAX_MCP_RESULT_CHARS): string {
  let text: string;
  if (Array.isArray(result.content) && result.content.length) text = result.content.map(partText).join('\n');
  else if (result.structuredContent !== undefined) text = JSON.stringify(result.structuredContent, null, 2);
  else if (result.toolResult !== undefined) text = JSON.stringify(result.toolResult, null, 2);
  else text = '';
  if (text.length > maxChars) text = `${text.slice(0, maxChars)}\n… (resultado recortado: ${text.length} caracteres en total)`;
  return result.isError ? `Error: ${text}` : text;
}
