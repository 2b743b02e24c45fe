// The wire conversation an agent run starts from, and the entries each turn adds.
import type { ChatMessage } from '../chat/message';
import type { ContentPart, ToolCall, TurnResult, WireMessage } from '../providers/types';

function historyEntry(message: ChatMessage): WireMessage | null {
  if (message.role === 'user') return { role: 'user', content: message.text };
  if (message.role === 'ai') return { role: 'assistant', content: message.text };
  return null;
}

function requestEntry(text: string, images: readonly string[]): WireMessage {
  if (!images.length) return { role: 'user', content: text };
  const parts: ContentPart[] = [{ type: 'text', text }, ...images.map((url): ContentPart => ({ type: 'image_url', image_url: { url } }))];
  return { role: 'user', content: parts };
}

export function startConversation(systemPrompt: string, history: readonly ChatMessage[], text: string, images: readonly string[]): WireMessage[] {
  return [
    { role: 'system', content: systemPrompt },
    ...history.flatMap((m) => historyEntry(m) ?? []),
    requestEntry(text, images),
  ];
}

export function assistantEntry(turn: TurnResult, calls: ToolCall[]): WireMessage {
  return {
    role: 'assistant',
    content: turn.content,
    ...(turn.thinking ? { thinking: turn.thinking } : {}),
    ...(calls.length ? { tool_calls: calls } : {}),
  };
}

/** Ollama's calls carry no id, and then the result carries none either. */
export function toolEntry(call: ToolCall, result: string): WireMessage {
  return { role: 'tool', ...(typeof call.id === 'string' ? { tool_call_id: call.id } : {}), content: result };
}
