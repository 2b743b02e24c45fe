// Embeddings from the local Ollama server. Texts go to /api/embed as a list when the server takes
// lists (one request for many chunks); a text that gets no vector that way is asked for alone,
// first from /api/embed, then from the older /api/embeddings.
import { ollamaEmbed, ollamaEmbeddings, type EmbedReply } from '../providers/embeddings';
import { replyErrorMessage } from '../providers/http';

const EMBEDDING_MODEL_MARKS = ['embed', 'bge', 'nomic', 'mxbai', 'minilm', 'e5'];
export const DEFAULT_EMBEDDING_MODEL = 'nomic-embed-text';
/** Inputs per batched request: large enough to save round trips, small enough to bound a reply. */
export const EMBED_BATCH = 32;

/** The first local model that looks like an embedding model, else the usual one. */
export function embeddingModel(localModels: readonly string[]): string {
  return localModels.find((name) => EMBEDDING_MODEL_MARKS.some((mark) => name.toLowerCase().includes(mark))) ?? DEFAULT_EMBEDDING_MODEL;
}

export type Vector = number[];

export interface Embedder {
  /** One vector per text, or the reason that text got none. */
  embedAll(texts: readonly string[]): Promise<(Vector | Error)[]>;
  /** Requests sent so far, for the figures of a run. */
  readonly requests: number;
}

function isVector(value: unknown): value is Vector {
  return Array.isArray(value) && value.length > 0 && value.every((n) => typeof n === 'number' && Number.isFinite(n));
}

export function createEmbedder(baseUrl: string, model: string, options: { batch?: boolean } = {}): Embedder {
  let requests = 0;
  let batching = options.batch ?? true;

  const counted = (reply: Promise<EmbedReply>) => {
    requests++;
    return reply;
  };

  async function embedOne(text: string): Promise<Vector | Error> {
    try {
      const reply = await counted(ollamaEmbed(baseUrl, model, text));
      const first = (reply.body as { embeddings?: unknown[] } | null)?.embeddings?.[0];
      if (reply.ok && isVector(first)) return first;
    } catch {
      // The older endpoint may still answer.
    }
    try {
      const reply = await counted(ollamaEmbeddings(baseUrl, model, text));
      if (!reply.ok) return new Error(replyErrorMessage(reply.body) || `Error de embeddings local (${reply.status})`);
      const vector = (reply.body as { embedding?: unknown } | null)?.embedding;
      return isVector(vector) ? vector : new Error('Respuesta de embeddings sin vector');
    } catch (error) {
      return error instanceof Error ? error : new Error(String(error));
    }
  }

  /** The batch's vectors, or null when the server did not answer the list as a list. */
  async function embedBatch(texts: readonly string[]): Promise<Vector[] | null> {
    try {
      const reply = await counted(ollamaEmbed(baseUrl, model, texts));
      const embeddings = (reply.body as { embeddings?: unknown[] } | null)?.embeddings;
      if (reply.ok && Array.isArray(embeddings) && embeddings.length === texts.length && embeddings.every(isVector)) return embeddings;
    } catch {
      // Retried one text at a time below.
    }
    // A server that refused a list once (an old server, a missing model) is asked one text at a
    // time from then on, the way that always works.
    batching = false;
    return null;
  }

  return {
    get requests() {
      return requests;
    },
    async embedAll(texts) {
      const out: (Vector | Error)[] = [];
      for (let at = 0; at < texts.length; ) {
        const group = texts.slice(at, at + (batching && texts.length - at > 1 ? EMBED_BATCH : 1));
        const vectors = group.length > 1 ? await embedBatch(group) : null;
        if (vectors) out.push(...vectors);
        else for (const text of group) out.push(await embedOne(text));
        at += group.length;
      }
      return out;
    },
  };
}
