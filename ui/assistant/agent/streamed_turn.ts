// One model turn shown in the chat as it arrives, with calls written as text tags recognised.
import type { ChatMessage } from '../chat/message';
import type { ProviderRecord, Sampling, ToolCall, ToolDefinition, TurnResult, WireMessage } from '../providers/types';
import { unlessCancelled } from './cancellation';
import { extractTextTagCall, randomCallId } from './text_tags';
import type { AgentDeps, MessageId } from './types';

export interface ShownTurn {
  result: TurnResult;
  calls: ToolCall[];
}

export async function runStreamedTurn(
  deps: AgentDeps,
  record: ProviderRecord,
  conversation: WireMessage[],
  tools: ToolDefinition[] | undefined,
  sampling: Sampling,
  signal: AbortSignal | undefined,
): Promise<ShownTurn> {
  const { chat } = deps;
  let shownId: MessageId | null = null;
  let shown: ChatMessage = { role: 'ai', text: '', thinking: '', modelRouted: record.model };
  const onPiece = (text: string, isThinking: boolean) => {
    if (signal?.aborted) return;
    if (shownId === null) {
      chat.setThinking(false);
      shownId = chat.post(shown);
    }
    shown = isThinking ? { ...shown, thinking: shown.thinking + text } : { ...shown, text: shown.text + text };
    chat.update(shownId, shown);
  };
  const result = await unlessCancelled(deps.turn(record, conversation, tools, sampling, onPiece, signal), signal);
  if (result.tool_calls.length || !result.content) return { result, calls: result.tool_calls };
  const tagged = extractTextTagCall(result.content, deps.newCallId ?? randomCallId);
  if (!tagged) return { result, calls: [] };
  if (shownId !== null) chat.update(shownId, { ...shown, text: tagged.remainingText });
  return { result: { ...result, content: tagged.remainingText }, calls: [tagged.call] };
}
