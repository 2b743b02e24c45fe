// Shapes of the model layer: the conversation in the OpenAI chat form, tool calls and the result
// of one streamed turn.
import type { AiConfig } from '../../lib/types';

export type ProviderRecord = AiConfig;

export interface TextPart {
  type: 'text';
  text: string;
}

export interface ImagePart {
  type: 'image_url';
  image_url: { url: string };
}

export type ContentPart = TextPart | ImagePart;

export interface ToolCall {
  id: string;
  type: 'function';
  /** `arguments` is JSON text in the OpenAI-compatible protocol and an object in Ollama's. */
  function: { name: string; arguments: string | Record<string, unknown> };
}

export interface WireMessage {
  role: 'system' | 'user' | 'assistant' | 'tool';
  content: string | ContentPart[];
  thinking?: string;
  tool_calls?: ToolCall[];
  tool_call_id?: string;
}

export interface ToolDefinition {
  type: 'function';
  function: { name: string; description: string; parameters: Record<string, unknown> };
}

export interface TurnResult {
  content: string;
  thinking: string;
  tool_calls: ToolCall[];
}

export interface Sampling {
  /** Set for the intents "code", "architect" and "debug": lower temperatures. */
  precise: boolean;
}

/** Receives each arriving piece of answer text (isThinking false) or reasoning text (true). */
export type PieceHandler = (text: string, isThinking: boolean) => void;

export type ProviderStatus = 'idle' | 'scanning' | 'online' | 'offline';
