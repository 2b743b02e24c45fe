// Which installed model a routing step talks to. Embedding models never chat, so they are left
// out before any preference is applied.
import { chatModels } from '../providers/model_filters';

export const FALLBACK_LOCAL_MODEL = 'llama3.1';

const GENERAL_FAMILIES = ['llama', 'qwen', 'gemma'];

/** The first chat model whose name contains one of the families, else the first chat model. */
export function preferredChatModel(models: readonly string[], families: readonly string[]): string | undefined {
  const chat = chatModels([...models]);
  return chat.find((name) => families.some((family) => name.toLowerCase().includes(family))) ?? chat[0];
}

/** A general-purpose local model for a request, with a sensible default when none is installed. */
export function generalLocalModel(models: readonly string[]): string {
  return preferredChatModel(models, GENERAL_FAMILIES) ?? FALLBACK_LOCAL_MODEL;
}
