import type { TranslateFn } from '../i18n/I18nProvider';

const NAMES: Record<string, string> = {
  ollama: 'Ollama',
  lmstudio: 'LM Studio',
  gpt4all: 'GPT4All',
  openai: 'OpenAI',
  anthropic: 'Anthropic',
  gemini: 'Gemini',
  groq: 'Groq',
  mistral: 'Mistral',
  deepseek: 'DeepSeek',
  xai: 'xAI',
  openrouter: 'OpenRouter',
};

/** A provider's usual spelling; names the service may add later show as they are. */
export function providerName(provider: string, t: TranslateFn): string {
  if (provider === 'custom') return t('ceo.customProvider');
  return NAMES[provider] ?? provider;
}
