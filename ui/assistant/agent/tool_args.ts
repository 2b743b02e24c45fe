// A tool call's arguments: JSON text (OpenAI-compatible) or an object (Ollama).
import type { ToolCall } from '../providers/types';

export type ToolArgs = Record<string, unknown>;

/** Throws when the text is not JSON: that ends the whole request. */
export function parseToolArguments(call: ToolCall): ToolArgs {
  const raw = call.function.arguments;
  const value: unknown = typeof raw === 'string' ? JSON.parse(raw) : raw;
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as ToolArgs) : {};
}

/** A string argument; a missing one reads as '', another type as its text. */
export function textArg(args: ToolArgs, key: string): string {
  const value = args[key];
  if (typeof value === 'string') return value;
  return value === undefined || value === null ? '' : String(value);
}
