// One streamed turn of the agent, and the streamed rewrite of the inline edit.
import { companionFetch } from '../../lib/companion';
import { adapterFor } from './adapter';
import { geminiBody, streamGemini } from './gemini';
import { bearer, postJson, ProviderError, readJson, replyErrorMessage, textAt } from './http';
import { resolveKey } from './keys';
import { OllamaFailure, streamOllamaChat, toOllamaMessages } from './ollama';
import { streamOpenAiChat } from './openai';
import type { PieceHandler, ProviderRecord, Sampling, ToolDefinition, TurnResult, WireMessage } from './types';
import { openAiUrl } from './urls';

export const OLLAMA_UNAVAILABLE_NOTICE = (model: string) => `\n⚡ Ollama no disponible (modelo: ${model}). Usando proveedor del backend...\n`;
export const NO_PROVIDER_ANSWER = 'Sin respuesta del proveedor.';
export const NO_BACKEND_PROVIDER = 'El CEO debe configurar un proveedor de IA en el Dashboard.';

function withTools(body: Record<string, unknown>, tools: ToolDefinition[] | undefined): Record<string, unknown> {
  return tools && tools.length ? { ...body, tools } : body;
}

/** Streams one agent turn through the record's provider; `signal` stops the request itself. */
export async function streamChatTurn(
  record: ProviderRecord,
  messages: WireMessage[],
  tools: ToolDefinition[] | undefined,
  sampling: Sampling,
  onPiece: PieceHandler,
  signal?: AbortSignal,
): Promise<TurnResult> {
  const key = resolveKey(record.apiKey);
  const precise = sampling.precise;
  switch (adapterFor(record.provider)) {
    case 'ollama': {
      const body = {
        model: record.model,
        messages: toOllamaMessages(messages),
        ...withTools({}, tools),
        stream: true,
        options: { num_ctx: 8192, temperature: precise ? 0.1 : 0.3, top_p: 0.9, repeat_penalty: 1.1, num_predict: 2048 },
      };
      try {
        return await streamOllamaChat(record.baseUrl, body, onPiece, signal);
      } catch (error) {
        if (error instanceof OllamaFailure && error.unavailable) return answerThroughCompanion(record.model, messages, onPiece, signal);
        throw error;
      }
    }
    case 'gemini':
      return streamGemini(
        record.baseUrl,
        record.model,
        key,
        geminiBody(messages, { temperature: precise ? 0.1 : 0.4, maxOutputTokens: 8192, topP: 0.9 }),
        onPiece,
        signal,
      );
    default: {
      const body = {
        model: record.model,
        messages,
        ...withTools({}, tools),
        stream: true,
        temperature: precise ? 0.1 : 0.3,
        max_tokens: 8192,
        top_p: 0.9,
      };
      if (!key) {
        // Without a key of our own the companion makes the call on the user's behalf.
        return streamOpenAiChat(() => companionFetch('/api/chat/proxy', { body: { ...body, provider: record.provider }, signal }), onPiece);
      }
      return streamOpenAiChat(() => postJson(openAiUrl(record.baseUrl, 'chat/completions'), body, bearer(key), signal), onPiece);
    }
  }
}

/**
 * The local model could not answer: say so, then ask the companion's automatic provider. A
 * refusal is shown but adds nothing to the turn's content.
 */
async function answerThroughCompanion(
  model: string,
  messages: WireMessage[],
  onPiece: PieceHandler,
  signal?: AbortSignal,
): Promise<TurnResult> {
  onPiece(OLLAMA_UNAVAILABLE_NOTICE(model), false);
  const result: TurnResult = { content: '', thinking: '', tool_calls: [] };
  let failure = '';
  try {
    const res = await companionFetch('/api/chat/auto', { body: { messages, max_tokens: 1200 }, signal });
    const body = await readJson(res);
    if (res.ok) {
      result.content = textAt(body, ['choices', 0, 'message', 'content']) || NO_PROVIDER_ANSWER;
      onPiece(result.content, false);
      return result;
    }
    failure = replyErrorMessage(body);
  } catch (error) {
    if (signal?.aborted) throw error;
    failure = '';
  }
  onPiece(`\n⚠️ ${failure || NO_BACKEND_PROVIDER}`, false);
  return result;
}

/** Streams the inline edit's rewrite: answer pieces only. */
export async function streamRewrite(record: ProviderRecord, system: string, user: string, onPiece: (text: string) => void): Promise<void> {
  const key = resolveKey(record.apiKey);
  const answerOnly: PieceHandler = (text, isThinking) => {
    if (!isThinking) onPiece(text);
  };
  const messages: WireMessage[] = [
    { role: 'system', content: system },
    { role: 'user', content: user },
  ];
  switch (adapterFor(record.provider)) {
    case 'ollama':
      try {
        await streamOllamaChat(record.baseUrl, { model: record.model, messages, stream: true, options: { temperature: 0.1 } }, answerOnly);
      } catch (error) {
        if (error instanceof OllamaFailure) throw new ProviderError(error.message);
        throw error;
      }
      return;
    case 'gemini':
      await streamGemini(record.baseUrl, record.model, key, geminiBody(messages, { temperature: 0.1 }), answerOnly);
      return;
    default:
      await streamOpenAiChat(
        () => postJson(openAiUrl(record.baseUrl, 'chat/completions'), { model: record.model, messages, stream: true, temperature: 0.1 }, bearer(key)),
        answerOnly,
      );
  }
}
