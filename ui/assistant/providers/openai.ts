// The OpenAI chat-completions protocol: "data: " events ending with "[DONE]", tool-call
// fragments merged by index, and the whole answers of /chat/completions and /completions.
import { readDataJson } from '../../lib/streams';
import { failureText, ProviderError } from './http';
import type { PieceHandler, ToolCall, TurnResult } from './types';

interface ToolCallFragment {
  index?: unknown;
  id?: unknown;
  function?: { name?: unknown; arguments?: unknown };
}

interface ChunkDelta {
  content?: unknown;
  reasoning_content?: unknown;
  tool_calls?: unknown;
}

/**
 * Merges tool-call fragments by index: the first fragment of an index creates the call, later
 * ones replace the id or name when they carry one; argument text is appended from every fragment
 * (services that send a whole call in one fragment put the arguments in that first one).
 */
export class ToolCallMerger {
  private readonly calls: (ToolCall & { function: { arguments: string } })[] = [];

  add(fragment: ToolCallFragment): void {
    const index = typeof fragment.index === 'number' && fragment.index >= 0 ? fragment.index : 0;
    const id = typeof fragment.id === 'string' ? fragment.id : '';
    const name = typeof fragment.function?.name === 'string' ? fragment.function.name : '';
    let call = this.calls[index];
    if (!call) {
      call = { id, type: 'function', function: { name, arguments: '' } };
      this.calls[index] = call;
    } else {
      if (id) call.id = id;
      if (name) call.function.name = name;
    }
    if (typeof fragment.function?.arguments === 'string') call.function.arguments += fragment.function.arguments;
  }

  /** The calls in index order; indices that never received a fragment are left out. */
  result(): ToolCall[] {
    return this.calls.filter((c) => c !== undefined);
  }
}

/** Reads a chat-completions event stream into a turn result, passing each piece on. */
export async function readChatStream(res: Response, onPiece: PieceHandler): Promise<TurnResult> {
  const result: TurnResult = { content: '', thinking: '', tool_calls: [] };
  const merger = new ToolCallMerger();
  if (res.body) {
    for await (const chunk of readDataJson<{ choices?: { delta?: ChunkDelta }[] }>(res.body)) {
      const delta = Array.isArray(chunk?.choices) ? chunk.choices[0]?.delta : undefined;
      if (!delta || typeof delta !== 'object') continue;
      if (typeof delta.content === 'string' && delta.content) {
        result.content += delta.content;
        onPiece(delta.content, false);
      }
      if (typeof delta.reasoning_content === 'string' && delta.reasoning_content) {
        result.thinking += delta.reasoning_content;
        onPiece(delta.reasoning_content, true);
      }
      if (Array.isArray(delta.tool_calls)) {
        for (const fragment of delta.tool_calls) if (fragment && typeof fragment === 'object') merger.add(fragment as ToolCallFragment);
      }
    }
  }
  result.tool_calls = merger.result();
  return result;
}

/** Sends a streamed chat request and reads it; a refusal fails with the reply's error text. */
export async function streamOpenAiChat(send: () => Promise<Response>, onPiece: PieceHandler): Promise<TurnResult> {
  const res = await send();
  if (!res.ok) throw new ProviderError(await failureText(res), res.status);
  return readChatStream(res, onPiece);
}
