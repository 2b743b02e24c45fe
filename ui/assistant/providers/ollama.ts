// The Ollama protocol: /api/chat streamed as newline-delimited JSON, and the whole answers of
// /api/chat and /api/generate.
import { readNdjson } from '../../lib/streams';
import { postJson, readJson, replyErrorMessage, textAt } from './http';
import type { ContentPart, PieceHandler, ToolCall, TurnResult, WireMessage } from './types';

/** An Ollama request that failed; `unavailable` marks the failures that call for the fallback. */
export class OllamaFailure extends Error {
  constructor(message: string, readonly unavailable: boolean) {
    super(message);
    this.name = 'OllamaFailure';
  }
}

interface OllamaChatLine {
  message?: { content?: unknown; thinking?: unknown; tool_calls?: unknown };
}

interface OllamaMessage {
  role: WireMessage['role'];
  content: string;
  images?: string[];
  thinking?: string;
  tool_calls?: ToolCall[];
  tool_call_id?: string;
}

/**
 * Ollama takes a message's text as a string and its pictures as bare base64 in `images`; a user
 * message with image parts is put in that form, every other message goes as it is.
 */
export function toOllamaMessages(messages: WireMessage[]): OllamaMessage[] {
  return messages.map((m) => {
    if (typeof m.content === 'string') return m as OllamaMessage;
    const parts = m.content as ContentPart[];
    const text = parts.find((p) => p.type === 'text');
    const images = parts.flatMap((p) => (p.type === 'image_url' ? [p.image_url.url.replace(/^data:[^,]*,/, '')] : []));
    const { content: _ignored, ...rest } = m;
    return { ...rest, content: text && text.type === 'text' ? text.text : '', ...(images.length ? { images } : {}) };
  });
}

/**
 * Streams POST {base}/api/chat. Network errors, read errors, 404, 400 and error texts naming a
 * missing model are marked unavailable; any other refusal carries the reply's error text.
 */
export async function streamOllamaChat(
  baseUrl: string,
  body: Record<string, unknown>,
  onPiece: PieceHandler,
  signal?: AbortSignal,
): Promise<TurnResult> {
  let res: Response;
  try {
    res = await postJson(`${baseUrl}/api/chat`, body, {}, signal);
  } catch (error) {
    // A request the user stopped is not a server that is down.
    if (signal?.aborted) throw error;
    throw new OllamaFailure(error instanceof Error ? error.message : String(error), true);
  }
  if (!res.ok) {
    const text = replyErrorMessage(await readJson(res).catch(() => null));
    const unavailable = res.status === 404 || res.status === 400 || text.includes('not found') || text.includes('model');
    throw new OllamaFailure(text || `HTTP error ${res.status}`, unavailable);
  }
  const result: TurnResult = { content: '', thinking: '', tool_calls: [] };
  try {
    if (!res.body) return result;
    for await (const line of readNdjson<OllamaChatLine>(res.body)) {
      const message = line?.message;
      if (!message || typeof message !== 'object') continue;
      if (typeof message.content === 'string' && message.content) {
        result.content += message.content;
        onPiece(message.content, false);
      }
      if (typeof message.thinking === 'string' && message.thinking) {
        result.thinking += message.thinking;
        onPiece(message.thinking, true);
      }
      if (Array.isArray(message.tool_calls)) result.tool_calls.push(...(message.tool_calls as ToolCall[]));
    }
  } catch (error) {
    throw new OllamaFailure(error instanceof Error ? error.message : String(error), true);
  }
  return result;
}

/** POST {base}/api/generate without streaming; the answer is `response`. */
export async function ollamaGenerate(baseUrl: string, body: Record<string, unknown>, failure: (res: Response) => Promise<string> | string, signal?: AbortSignal): Promise<string> {
  const res = await postJson(`${baseUrl}/api/generate`, body, {}, signal);
  if (!res.ok) throw new Error(await failure(res));
  return textAt(await readJson(res), ['response']);
}

/** POST {base}/api/generate with `stream` true; each line's `response` is a piece. */
export async function streamOllamaGenerate(baseUrl: string, body: Record<string, unknown>, onPiece: (text: string) => void, failure: (res: Response) => string): Promise<string> {
  const res = await postJson(`${baseUrl}/api/generate`, body);
  if (!res.ok) throw new Error(failure(res));
  let answer = '';
  if (!res.body) return answer;
  for await (const line of readNdjson<{ response?: unknown }>(res.body)) {
    if (typeof line?.response === 'string' && line.response) {
      answer += line.response;
      onPiece(line.response);
    }
  }
  return answer;
}

/** POST {base}/api/chat with `stream` false; the answer is `message.content`. */
export async function ollamaChatWhole(baseUrl: string, body: Record<string, unknown>, failure: (res: Response) => Promise<string>): Promise<string> {
  const res = await postJson(`${baseUrl}/api/chat`, body);
  if (!res.ok) throw new Error(await failure(res));
  return textAt(await readJson(res), ['message', 'content']);
}
