// Single-prompt requests, one entry per feature that asks a model something, each with the
// parameters and failure texts of its own.
import { adapterFor } from './adapter';
import { anthropicMessage } from './anthropic';
import { providerEndpoints } from './endpoints';
import { boundedSides, fillsInTheMiddle } from './fim_models';
import { geminiGenerate } from './gemini';
import { bearer, failureText, isAbort, postJson, readJson, textAt } from './http';
import { resolveKey } from './keys';
import { ollamaChatWhole, ollamaGenerate, streamOllamaGenerate } from './ollama';
import type { ProviderRecord } from './types';
import { codeGenerationChatUrl, normalisedOllamaBase, openAiUrl } from './urls';

export type CallSite =
  | 'hover'
  | 'errorShield'
  | 'codeHealth'
  | 'slideDeck'
  | 'swarm'
  | 'compressor'
  | 'fillInMiddle'
  | 'codeGeneration'
  | 'codeEscalation';

export interface GenerateOptions {
  use: CallSite;
  /** Hover explanation and fill-in-the-middle: a newer request aborts the older one. */
  signal?: AbortSignal;
  /** Hybrid compressor: each streamed piece of the answer. */
  onPiece?: (text: string) => void;
  /** Fill-in-the-middle: the text on both sides of the cursor, for models trained to fill between. */
  sides?: { prefix: string; suffix: string };
}

const user = (prompt: string) => [{ role: 'user', content: prompt }];

const CODE_FENCE = '```';

async function chatCompletion(url: string, key: string, body: Record<string, unknown>, signal?: AbortSignal, failure: (res: Response) => Promise<string> | string = failureText): Promise<string> {
  const res = await postJson(url, body, bearer(key), signal);
  if (!res.ok) throw new Error(await failure(res));
  return textAt(await readJson(res), ['choices', 0, 'message', 'content']);
}

type Entry = (record: ProviderRecord, prompt: string, key: string, options: GenerateOptions) => Promise<string>;

const ollamaStatus = (prefix: string) => (res: Response) => `${prefix}${res.status}`;

/** A short answer from a generate call (Ollama) or one user message (every other provider). */
function shortAnswer(numPredict: number, temperature: number): Entry {
  return (record, prompt, key, { signal }) => {
    if (adapterFor(record.provider) === 'ollama') {
      const body = { model: record.model, prompt, stream: false, options: { num_predict: numPredict, temperature } };
      return ollamaGenerate(normalisedOllamaBase(record.baseUrl), body, ollamaStatus('Ollama Error: '), signal);
    }
    return chatCompletion(openAiUrl(record.baseUrl, 'chat/completions'), key, { model: record.model, messages: user(prompt), max_tokens: numPredict, temperature }, signal);
  };
}

const CALL_SITES: Record<CallSite, Entry> = {
  hover: shortAnswer(80, 0.2),

  errorShield: shortAnswer(200, 0.1),

  async codeHealth(record, prompt, key) {
    switch (adapterFor(record.provider, true)) {
      case 'ollama':
        return ollamaChatWhole(record.baseUrl, { model: record.model, messages: user(prompt), stream: false }, failureText);
      case 'gemini':
        return geminiGenerate(record.baseUrl, record.model, key, { contents: [{ role: 'user', parts: [{ text: prompt }] }] });
      case 'anthropic':
        return anthropicMessage(record.baseUrl, key, record.model, prompt);
      default:
        return chatCompletion(openAiUrl(record.baseUrl, 'chat/completions'), key, { model: record.model, messages: user(prompt) });
    }
  },

  async slideDeck(record, prompt, key) {
    switch (adapterFor(record.provider)) {
      case 'ollama':
        return ollamaGenerate(record.baseUrl, { model: record.model, prompt, stream: false, format: 'json' }, failureText);
      case 'gemini':
        return (await geminiGenerate(record.baseUrl, record.model, key, { contents: [{ role: 'user', parts: [{ text: prompt }] }] }, true)) || '{}';
      default:
        return (await chatCompletion(openAiUrl(record.baseUrl, 'chat/completions'), key, { model: record.model, messages: user(prompt), response_format: { type: 'json_object' } })) || '{}';
    }
  },

  swarm(record, prompt) {
    return ollamaGenerate(record.baseUrl, { model: record.model, prompt, stream: false, options: { num_predict: 2048, temperature: 0.3 } }, failureText);
  },

  // Always the local Ollama server, whatever the record says.
  compressor(record, prompt, _key, { onPiece }) {
    return streamOllamaGenerate(providerEndpoints().ollama, { model: record.model, prompt, stream: true }, onPiece ?? (() => {}), ollamaStatus('Ollama fallback failed with status '));
  },

  async fillInMiddle(record, prompt, key, { signal, sides }) {
    const fim = sides && fillsInTheMiddle(record.model) ? boundedSides(sides.prefix, sides.suffix) : null;
    if (adapterFor(record.provider) === 'ollama') {
      const options = { num_predict: 60, temperature: 0.1, stop: ['\n', ';', '{'] };
      // With a suffix the server wraps both sides in the model's own infill template.
      const body = fim ? { model: record.model, prompt: fim.prefix, suffix: fim.suffix, stream: false, options } : { model: record.model, prompt, stream: false, options };
      return ollamaGenerate(normalisedOllamaBase(record.baseUrl), body, ollamaStatus('Shadowpen Ollama error: '), signal);
    }
    if (fim || /coder|fim|deepseek/i.test(record.model)) {
      try {
        const shape = fim ? { prompt: fim.prefix, suffix: fim.suffix } : { prompt };
        const res = await postJson(openAiUrl(record.baseUrl, 'completions'), { model: record.model, ...shape, max_tokens: 60, temperature: 0.1, stop: ['\n', CODE_FENCE, '<|file_separator|>'] }, bearer(key), signal);
        if (res.ok) return textAt(await readJson(res), ['choices', 0, 'text']);
      } catch (error) {
        if (isAbort(error)) throw error;
      }
    }
    return chatCompletion(openAiUrl(record.baseUrl, 'chat/completions'), key, { model: record.model, messages: user(prompt), max_tokens: 60, temperature: 0.1, stop: ['\n', CODE_FENCE] }, signal);
  },

  codeGeneration(record, prompt, key) {
    if (adapterFor(record.provider) === 'ollama') {
      const body = { model: record.model, prompt, stream: false, options: { temperature: 0.2 } };
      return ollamaGenerate(normalisedOllamaBase(record.baseUrl), body, (res) => `Ollama generation error: ${res.statusText}`);
    }
    return chatCompletion(codeGenerationChatUrl(record.baseUrl), key, { model: record.model, messages: user(prompt), temperature: 0.2 }, undefined, (res) => `API generation error: ${res.statusText}`);
  },

  // Gemini's own protocol: its public endpoint offers no chat-completions path under "/v1".
  codeEscalation(record, prompt, key) {
    return geminiGenerate(record.baseUrl, record.model, key, { contents: [{ role: 'user', parts: [{ text: prompt }] }], generationConfig: { temperature: 0.2 } });
  },
};

/** Asks the record's provider one prompt with the parameters of the calling feature. */
export function generateOnce(record: ProviderRecord, prompt: string, options: GenerateOptions): Promise<string> {
  return CALL_SITES[options.use](record, prompt, resolveKey(record.apiKey), options);
}
