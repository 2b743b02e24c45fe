// The model layer: every request the interface makes to a model goes through here.
export { streamChatTurn, streamRewrite, OLLAMA_UNAVAILABLE_NOTICE, NO_BACKEND_PROVIDER, NO_PROVIDER_ANSWER } from './chat_turn';
export { generateOnce, type CallSite, type GenerateOptions } from './generate_once';
export { listProviderModels, LISTED_PROVIDERS, geminiChatIds, compatibleModelIds } from './listing';
export { checkProviderKey, fetchGeminiModelIds, fetchCompatibleModelIds, type KeyCheckKind } from './key_checks';
export { setupProvider, wireProviderEffects, addEnabledConfiguration, toggleEnabledAiConfig, providerSwitchMessage, type ProviderEffects, type ProviderChatMessage } from './setup_provider';
export { generateImage, KEY_REQUIRED } from './image';
export { fetchOllamaModelNames, basicConnectionCheck } from './connection';
export { initProviders } from './startup';
export { KEY_SENTINEL, resolveKey, loadStoredKey } from './keys';
export { isEmbeddingModel, chatModels } from './model_filters';
export { PRESETS, LOCAL_PRESETS } from './presets';
export { providerEndpoints, setProviderEndpoints, resetProviderEndpoints, DEFAULT_ENDPOINTS } from './endpoints';
export { providerStore, subscribeProviders, resetProviderState, defaultRecord, type ProviderState } from './store';
export { normalisedOllamaBase, openAiUrl, codeGenerationChatUrl } from './urls';
export type * from './types';
