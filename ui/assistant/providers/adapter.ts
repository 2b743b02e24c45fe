// Which protocol a record is spoken in.
export type Adapter = 'ollama' | 'gemini' | 'openai' | 'anthropic';

/** "anthropic" is spoken in its own Messages protocol by Code Health only; elsewhere it is OpenAI-compatible. */
export function adapterFor(provider: string, messagesProtocol = false): Adapter {
  if (provider === 'ollama') return 'ollama';
  if (provider === 'gemini') return 'gemini';
  if (provider === 'anthropic' && messagesProtocol) return 'anthropic';
  return 'openai';
}
