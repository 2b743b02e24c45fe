// What request routing hands on to the agent loop, and the chat hooks the steps post through.
import type { ChatMessage } from '../chat/message';

export type Intent = 'chat' | 'code' | 'architect' | 'debug';

/** The request as routing leaves it: possibly rewritten text, the chosen model and its key. */
export interface RoutingResult {
  text: string;
  intent: Intent;
  provider: string;
  baseUrl: string;
  model: string;
  key: string;
  /** Starts as the strategy's hybrid allowance; Auto Mode may set or clear it. */
  hybrid: boolean;
}

/** The workspace's view of the local Ollama server (status and installed model names). */
export interface LocalOllamaState {
  status: string;
  models: readonly string[];
}

export type PostMessage = (message: ChatMessage) => void;

/** Adds streamed text to the message posted last (the compressor's live bubble). */
export type AppendToLast = (text: string) => void;
