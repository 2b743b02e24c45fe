// Which model ids are offered where.

const EMBEDDING_MARKERS = ['embed', 'bge-', 'nomic-embed', 'mxbai', 'all-minilm', 'e5-'];

/** An embedding model is never offered in a chat model choice nor picked for chat. */
export function isEmbeddingModel(name: string): boolean {
  const lower = name.toLowerCase();
  return EMBEDDING_MARKERS.some((m) => lower.includes(m));
}

export function chatModels(names: string[]): string[] {
  return names.filter((n) => !isEmbeddingModel(n));
}

const NOT_FOR_CHAT = ['embed', 'whisper', 'dall-e', 'tts', 'moderation', 'edit', 'similarity', 'search', 'bge', 'rerank', 'classifier', 'audio', 'transcription', 'translation'];

/** Listing step: ids of models that do not chat (embeddings, audio, images, ...) are dropped. */
export function dropNonChatIds(ids: string[]): string[] {
  return ids.filter((id) => {
    const lower = id.toLowerCase();
    return !NOT_FOR_CHAT.some((m) => lower.includes(m));
  });
}

const startsWithAny = (prefixes: string[]) => (id: string) => prefixes.some((p) => id.toLowerCase().startsWith(p));
const containsAny = (parts: string[]) => (id: string) => parts.some((p) => id.toLowerCase().includes(p));

/** The first family rule that matches the record narrows the list; none matching keeps it. */
export function familyRule(provider: string, name: string): ((id: string) => boolean) | null {
  const lowerName = name.toLowerCase();
  if (provider === 'openai' && lowerName.includes('openai')) return startsWithAny(['gpt', 'o1', 'o3', 'o4']);
  if (provider === 'groq') return startsWithAny(['llama', 'mixtral', 'gemma', 'deepseek', 'qwen']);
  if (provider === 'mistral') return startsWithAny(['mistral', 'codestral', 'pixtral', 'ministral', 'open-mixtral']);
  if (lowerName.includes('grok') || lowerName.includes('xai')) return containsAny(['grok']);
  if (lowerName.includes('deepseek')) return containsAny(['deepseek', 'reasoner', 'chat']);
  if (lowerName.includes('cohere')) return containsAny(['command']);
  return null;
}
