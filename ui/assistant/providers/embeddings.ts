// Ollama's two embedding endpoints: /api/embed (one text or a list) and the older /api/embeddings.
import { postJson, readJson } from './http';

export interface EmbedReply {
  ok: boolean;
  status: number;
  body: unknown;
}

async function post(url: string, body: unknown): Promise<EmbedReply> {
  const res = await postJson(url, body);
  return { ok: res.ok, status: res.status, body: await readJson(res) };
}

export function ollamaEmbed(baseUrl: string, model: string, input: string | readonly string[]): Promise<EmbedReply> {
  return post(`${baseUrl}/api/embed`, { model, input });
}

export function ollamaEmbeddings(baseUrl: string, model: string, prompt: string): Promise<EmbedReply> {
  return post(`${baseUrl}/api/embeddings`, { model, prompt });
}
