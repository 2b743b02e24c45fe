// HTML written by the assistant in fenced blocks, for the workspace's preview pane.
import type { ChatMessage } from './message';

// An opening fence directly followed by "html" (any case), closed by the next fence.
const HTML_BLOCK = /```html([\s\S]*?)```/gi;

export function htmlBlocks(text: string): string[] {
  return [...text.matchAll(HTML_BLOCK)].map((match) => match[1].trim());
}

/** The first HTML block of the newest "ai" message, if it has one. */
export function newestAnswerHtml(messages: readonly ChatMessage[]): string | null {
  const newest = [...messages].reverse().find((m) => m.role === 'ai');
  return newest ? (htmlBlocks(newest.text)[0] ?? null) : null;
}
