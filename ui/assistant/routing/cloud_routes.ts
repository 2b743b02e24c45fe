// Where Auto Mode sends a request that it routes to a cloud provider.
import { providerEndpoints } from '../providers/endpoints';
import { isRoutingProvider, type RoutingProvider } from './routing_keys';

const CLOUD_MODELS: Readonly<Record<RoutingProvider, string>> = {
  gemini: 'gemini-1.5-pro',
  openai: 'gpt-4o',
  anthropic: 'claude-3-7-sonnet-20250219',
  groq: 'llama3-70b-8192',
  openrouter: 'google/gemini-2.5-pro',
};

export interface CloudRoute {
  baseUrl: string;
  model: string;
}

/** The provider's public endpoint and the model Auto Mode uses there; null for any other provider. */
export function cloudRoute(provider: string): CloudRoute | null {
  if (!isRoutingProvider(provider)) return null;
  return { baseUrl: providerEndpoints()[provider], model: CLOUD_MODELS[provider] };
}
