// The code an agent session produced: the bodies of fenced blocks in the log's messages.
const FENCE = '```';
// An opening fence with an optional lower-case language tag and a line break, the body, a closing fence.
const BLOCK = /```([a-z0-9+#_.-]*)\n([\s\S]*?)```/g;

export function hasCodeFence(messages: readonly string[]): boolean {
  return messages.some((m) => m.includes(FENCE));
}

export interface CodeBlock {
  language: string;
  body: string;
}

// Each message is read on its own, so a fence left open in one message cannot swallow the next one.
export function codeBlocks(messages: readonly string[]): CodeBlock[] {
  const blocks: CodeBlock[] = [];
  for (const message of messages) {
    for (const match of message.replace(/\r\n/g, '\n').matchAll(BLOCK)) {
      blocks.push({ language: match[1], body: match[2].replace(/\n$/, '') });
    }
  }
  return blocks;
}

/** Every block's body, joined with a blank line; '' when there is no code. */
export function collectCode(messages: readonly string[]): string {
  const text = codeBlocks(messages)
    .map((b) => b.body)
    .join('\n\n');
  return text.trim() ? text : '';
}
