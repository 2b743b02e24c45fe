// The Auto Mode step of routing: which providers are usable right now, the heuristic's decision,
// and the provider, endpoint, model and key that follow from it.
import { providerEndpoints } from '../providers/endpoints';
import { decideAutoMode } from './auto_mode';
import { cloudRoute } from './cloud_routes';
import { generalLocalModel } from './local_models';
import { isRoutingProvider, readRoutingKeys, ROUTING_PROVIDERS, type KeyReader, type RoutingKeys } from './routing_keys';
import type { LocalOllamaState, PostMessage, RoutingResult } from './types';

export interface AutoModeDeps {
  local: LocalOllamaState;
  post: PostMessage;
  readKey?: KeyReader;
}

/** "ollama" first when it is up with models, then each cloud provider that has a routing key. */
export function availableProviders(local: LocalOllamaState, keys: RoutingKeys): string[] {
  const localUsable = local.status === 'online' && local.models.length > 0;
  return [...(localUsable ? ['ollama'] : []), ...ROUTING_PROVIDERS.filter((p) => keys[p])];
}

export async function autoModeStep(state: RoutingResult, deps: AutoModeDeps): Promise<RoutingResult> {
  const keys = await readRoutingKeys(deps.readKey);
  const available = availableProviders(deps.local, keys);
  if (available.length === 0) return state;

  const decision = decideAutoMode(state.text, available);
  deps.post({ role: 'ai', text: `✨ **Auto Mode:** ${decision.reason}` });

  if (decision.mode === 'local') {
    return {
      ...state,
      intent: decision.intent,
      provider: 'ollama',
      baseUrl: providerEndpoints().ollama,
      model: generalLocalModel(deps.local.models),
      key: '',
    };
  }

  // A massive but simple request is recommended to the local model; compressing it locally only
  // pays off when a cloud model then answers, so it goes to the first cloud provider at hand.
  const provider =
    decision.mode === 'hybrid' && decision.recommendedProvider === 'ollama'
      ? (available.find((p) => p !== 'ollama') ?? decision.recommendedProvider)
      : decision.recommendedProvider;
  const route = cloudRoute(provider);
  return {
    ...state,
    intent: decision.intent,
    hybrid: decision.mode === 'hybrid',
    provider,
    key: (isRoutingProvider(provider) && keys[provider]) || '',
    baseUrl: route ? route.baseUrl : state.baseUrl,
    model: route ? route.model : state.model,
  };
}
