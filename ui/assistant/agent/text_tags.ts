// Models without native tool calling write a call as a tag in their answer:
// <tool name="read_file">{"path": "..."}</tool>
import type { ToolCall } from '../providers/types';

const TOOL_TAG = /<tool\s+name="([^"]*)">\s*([\s\S]*?)\s*<\/tool>/i;

export interface TextTagCall {
  call: ToolCall;
  /** The answer without the tag, trimmed. */
  remainingText: string;
}

export function randomCallId(): string {
  return `call_${Math.random().toString(36).slice(2, 9)}`;
}

/** The first tag's call when its body is JSON; null otherwise (the answer then stays as it is). */
export function extractTextTagCall(answer: string, newCallId: () => string = randomCallId): TextTagCall | null {
  const match = TOOL_TAG.exec(answer);
  if (!match) return null;
  const [tag, name, body] = match;
  try {
    JSON.parse(body);
  } catch {
    return null;
  }
  const remainingText = (answer.slice(0, match.index) + answer.slice(match.index + tag.length)).trim();
  return { call: { id: newCallId(), type: 'function', function: { name, arguments: body } }, remainingText };
}
