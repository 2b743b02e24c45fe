// Keeping a long agent session inside the model's context window: before each turn the
// conversation is fitted to the window. Old tool results are shortened first, then the oldest
// turns are left out; the system prompt and the newest request always go as they are.
import type { ProviderRecord, WireMessage } from '../providers/types';

/** Every Ollama turn asks for this context (num_ctx) and may answer up to 2048 tokens. */
export const OLLAMA_CONTEXT_TOKENS = 8192;
const OLLAMA_ANSWER_TOKENS = 2048;
const CLOUD_ANSWER_TOKENS = 4096;
const DEFAULT_WINDOW = 32000;

/** Context windows of well-known hosted models, by name. */
const KNOWN_WINDOWS: [RegExp, number][] = [
  [/-8192$/, 8192],
  [/-32768$/, 32768],
  [/claude/i, 200000],
  [/gemini/i, 1000000],
  [/gpt-4o|gpt-4\.1|\bo[134](-mini)?\b|gpt-5/i, 128000],
  [/deepseek/i, 64000],
  [/mistral-large|codestral|grok/i, 128000],
];

/** Rough tokens of a text: about 3.5 characters each in code and Spanish prose, rounded up. */
export function estimateTokens(text: string): number {
  return Math.ceil(text.length / 3.5);
}

const contentText = (content: WireMessage['content']) =>
  typeof content === 'string' ? content : content.map((part) => (part.type === 'text' ? part.text : '')).join('');

function messageTokens(message: WireMessage): number {
  const calls = message.tool_calls ? JSON.stringify(message.tool_calls) : '';
  // Images count a fixed amount each; the role and framing a few tokens.
  const images = typeof message.content === 'string' ? 0 : message.content.filter((p) => p.type !== 'text').length * 800;
  return 4 + estimateTokens(contentText(message.content)) + estimateTokens(calls) + images;
}

export function contextWindow(record: ProviderRecord): number {
  if (record.provider === 'ollama') return OLLAMA_CONTEXT_TOKENS;
  return KNOWN_WINDOWS.find(([pattern]) => pattern.test(record.model))?.[1] ?? DEFAULT_WINDOW;
}

/** Tokens the prompt may take: the window less room for the answer. */
export function promptBudget(record: ProviderRecord): number {
  const window = contextWindow(record);
  return window - Math.min(window / 4, record.provider === 'ollama' ? OLLAMA_ANSWER_TOKENS : CLOUD_ANSWER_TOKENS);
}

/** What a tool result keeps once shortened. */
export const SHORTENED_TOOL_CHARS = 300;

export function shortenedToolResult(content: string): string {
  return `${content.slice(0, SHORTENED_TOOL_CHARS)}\n[... resultado anterior recortado para caber en el contexto del modelo: ${content.length - SHORTENED_TOOL_CHARS} caracteres omitidos]`;
}

export interface FittedConversation {
  messages: WireMessage[];
  shortened: number;
  dropped: number;
  tokens: number;
}

export function fitConversation(conversation: readonly WireMessage[], budget: number): FittedConversation {
  const messages = [...conversation];
  const sizes = messages.map(messageTokens);
  let tokens = sizes.reduce((a, b) => a + b, 0);
  let shortened = 0;
  let dropped = 0;
  if (tokens <= budget) return { messages, shortened, dropped, tokens };

  // The newest round: the last assistant call and its results, which the model is answering now.
  const newest = messages.map((m) => m.role).lastIndexOf('user');
  let lastRound = messages.length;
  while (lastRound - 1 > newest && messages[lastRound - 1].role === 'tool') lastRound--;
  if (lastRound - 1 > newest && messages[lastRound - 1].role === 'assistant') lastRound--;

  const shorten = (from: number, to: number) => {
    for (let i = from; i < to && tokens > budget; i++) {
      const message = messages[i];
      if (message.role !== 'tool' || typeof message.content !== 'string' || message.content.length <= SHORTENED_TOOL_CHARS * 2) continue;
      messages[i] = { ...message, content: shortenedToolResult(message.content) };
      tokens += messageTokens(messages[i]) - sizes[i];
      sizes[i] = messageTokens(messages[i]);
      shortened++;
    }
  };

  // 1. Older tool results, oldest first.
  shorten(0, lastRound);

  // 2. The oldest turns: the history before the newest request, then this request's earlier tool
  // rounds (an assistant call leaves with its results, so none is orphaned).
  const removable: number[][] = [];
  for (let i = 1; i < newest; i++) removable.push([i]);
  for (let i = Math.max(newest + 1, 1); i < lastRound; ) {
    const group = [i++];
    while (i < lastRound && messages[i].role === 'tool') group.push(i++);
    removable.push(group);
  }
  const gone = new Set<number>();
  for (const group of removable) {
    if (tokens <= budget) break;
    for (const i of group) {
      gone.add(i);
      tokens -= sizes[i];
      dropped++;
    }
  }

  // 3. Last resort: the newest results themselves.
  shorten(lastRound, messages.length);
  return { messages: messages.filter((_, i) => !gone.has(i)), shortened, dropped, tokens };
}
