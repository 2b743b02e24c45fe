// The Gemini protocol: contents without system messages ("model" for the assistant, "user" for
// everything else), the system message as system_instruction, no tools. Streamed answers are
// read as every "text" member of the reply, in order.
import { readTextMembers } from '../../lib/streams';
import { bearer, failureText, postJson, ProviderError, readJson, textAt } from './http';
import { geminiUrl } from './urls';
import type { ContentPart, PieceHandler, TurnResult, WireMessage } from './types';

type GeminiPart = { text: string } | { inline_data: { mime_type: string; data: string } };

function textOf(content: WireMessage['content']): string {
  if (typeof content === 'string') return content;
  const text = (content as ContentPart[]).find((p) => p.type === 'text');
  return text && text.type === 'text' ? text.text : '';
}

// Pictures travel as inline data after the text part.
function partsOf(content: WireMessage['content']): GeminiPart[] {
  const parts: GeminiPart[] = [{ text: textOf(content) ?? '' }];
  if (Array.isArray(content)) {
    for (const part of content) {
      const match = part.type === 'image_url' ? /^data:([^;,]+);base64,(.*)$/s.exec(part.image_url.url) : null;
      if (match) parts.push({ inline_data: { mime_type: match[1], data: match[2] } });
    }
  }
  return parts;
}

export function geminiBody(messages: WireMessage[], generationConfig?: Record<string, unknown>): Record<string, unknown> {
  const body: Record<string, unknown> = {
    contents: messages
      .filter((m) => m.role !== 'system')
      .map((m) => ({ role: m.role === 'assistant' ? 'model' : 'user', parts: partsOf(m.content) })),
  };
  const system = messages.find((m) => m.role === 'system');
  if (system) body.system_instruction = { parts: [{ text: textOf(system.content) }] };
  if (generationConfig) body.generationConfig = generationConfig;
  return body;
}

export async function streamGemini(
  baseUrl: string,
  model: string,
  key: string,
  body: Record<string, unknown>,
  onPiece: PieceHandler,
  signal?: AbortSignal,
): Promise<TurnResult> {
  const res = await postJson(geminiUrl(baseUrl, model, 'streamGenerateContent', key), body, {}, signal);
  if (!res.ok) throw new ProviderError(await failureText(res), res.status);
  const result: TurnResult = { content: '', thinking: '', tool_calls: [] };
  if (!res.body) return result;
  for await (const text of readTextMembers(res.body)) {
    if (!text) continue;
    result.content += text;
    onPiece(text, false);
  }
  return result;
}

/** Whole answer: candidates[0].content.parts[0].text. */
export async function geminiGenerate(baseUrl: string, model: string, key: string, body: Record<string, unknown>, withBearer = false): Promise<string> {
  const res = await postJson(geminiUrl(baseUrl, model, 'generateContent', key), body, withBearer ? bearer(key) : {});
  if (!res.ok) throw new ProviderError(await failureText(res), res.status);
  return textAt(await readJson(res), ['candidates', 0, 'content', 'parts', 0, 'text']);
}
