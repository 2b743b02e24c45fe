// The providers offered by setupProvider, with what each preset stores.
import { providerEndpoints } from './endpoints';
import type { ProviderRecord } from './types';

interface Preset {
  provider: string;
  name: string;
  baseUrl: () => string;
  model: string;
}

const at = (service: keyof ReturnType<typeof providerEndpoints>) => () => providerEndpoints()[service];

export const PRESETS: Readonly<Record<string, Preset>> = {
  ollama: { provider: 'ollama', name: 'Ollama (Local)', baseUrl: at('ollama'), model: 'llama3.1' },
  lmstudio: { provider: 'openai', name: 'LM Studio (Local)', baseUrl: at('lmstudio'), model: 'local-model' },
  gpt4all: { provider: 'openai', name: 'GPT4All (Local)', baseUrl: at('gpt4all'), model: 'local-model' },
  openai: { provider: 'openai', name: 'OpenAI', baseUrl: at('openai'), model: 'gpt-4o-mini' },
  groq: { provider: 'groq', name: 'Groq', baseUrl: at('groq'), model: 'llama-3.1-70b-versatile' },
  anthropic: { provider: 'anthropic', name: 'Anthropic', baseUrl: at('anthropic'), model: 'claude-3-5-sonnet-20241022' },
  gemini: { provider: 'gemini', name: 'Gemini', baseUrl: at('gemini'), model: 'gemini-1.5-pro' },
  mistral: { provider: 'mistral', name: 'Mistral', baseUrl: at('mistral'), model: 'codestral-latest' },
  huggingface: { provider: 'openai', name: 'Hugging Face', baseUrl: at('huggingface'), model: 'Qwen/Qwen2.5-Coder-32B-Instruct' },
  deepseek: { provider: 'openai', name: 'DeepSeek', baseUrl: at('deepseek'), model: 'deepseek-chat' },
  grok: { provider: 'openai', name: 'xAI Grok', baseUrl: at('xai'), model: 'grok-3' },
  cohere: { provider: 'openai', name: 'Cohere', baseUrl: at('cohere'), model: 'command-r-plus-08-2024' },
  zhipu: { provider: 'openai', name: 'Zhipu AI (GLM)', baseUrl: at('zhipu'), model: 'glm-5.2' },
  dashscope: { provider: 'openai', name: 'Alibaba Qwen (DashScope)', baseUrl: at('dashscope'), model: 'qwen-max' },
};

/** Presets of servers on this machine: they never carry a key. */
export const LOCAL_PRESETS = ['ollama', 'lmstudio', 'gpt4all'];

/** Ids that inherit the key of an active "openai" record (they are OpenAI-compatible services). */
export const OPENAI_KEY_SHARERS = ['openai', 'deepseek', 'grok', 'cohere', 'zhipu', 'dashscope', 'lmstudio', 'gpt4all'];

export function presetRecord(id: string, key: string): ProviderRecord | null {
  const preset = PRESETS[id];
  if (!preset) return null;
  return {
    provider: preset.provider,
    name: preset.name,
    baseUrl: preset.baseUrl(),
    model: preset.model,
    apiKey: LOCAL_PRESETS.includes(id) ? '' : key,
  };
}
