// Routing of one chat request: orchestrator, swarm, Auto Mode and the hybrid pipeline, in this
// order, each starting from what the previous one left.
import { resolveKey } from '../providers/keys';
import type { ProviderRecord } from '../providers/types';
import { autoModeStep } from './auto_step';
import { hybridStep, type CompressorSend } from './hybrid';
import { orchestrate } from './orchestrator';
import type { KeyReader } from './routing_keys';
import type { RoutingFlags } from './strategy';
import { swarmStep, type SwarmSend } from './swarm';
import type { AppendToLast, LocalOllamaState, PostMessage, RoutingResult } from './types';

export interface RouteRequest {
  text: string;
  /** A tool the request must be able to use; such a request stays on the active configuration. */
  toolHint?: string;
  activeRecord: ProviderRecord;
  enabledAiConfigs: readonly ProviderRecord[];
  swarmMode: boolean;
  /** The active provider's models (the swarm's members). */
  availableModels: readonly string[];
  strategy: RoutingFlags;
  local: LocalOllamaState;
}

export interface RouteDeps {
  post: PostMessage;
  appendToLast: AppendToLast;
  setThinking?: () => void;
  readKey?: KeyReader;
  sendSwarm?: SwarmSend;
  compress?: CompressorSend;
  /**
   * Runs once the configuration is chosen and before the swarm sees the text: the chat adds the
   * user's message there (after the orchestrator's notices) and may put the selection context in
   * front of the text.
   */
  beforeSwarm?: (text: string) => string;
}

function startFrom(record: ProviderRecord, text: string, strategy: RoutingFlags): RoutingResult {
  return {
    text,
    intent: 'chat',
    provider: record.provider,
    baseUrl: record.baseUrl,
    model: record.model,
    key: resolveKey(record.apiKey),
    hybrid: strategy.hybridAllowance,
  };
}

export async function routeRequest(request: RouteRequest, deps: RouteDeps): Promise<RoutingResult> {
  const { post } = deps;
  const record =
    request.enabledAiConfigs.length > 1 && !request.toolHint
      ? orchestrate(request.enabledAiConfigs, request.activeRecord, request.text, post)
      : request.activeRecord;
  const text = deps.beforeSwarm ? deps.beforeSwarm(request.text) : request.text;
  let state = startFrom(record, text, request.strategy);

  if (request.swarmMode && state.provider === 'ollama') {
    state = await swarmStep(state, request.availableModels, { post, send: deps.sendSwarm, setThinking: deps.setThinking });
  }
  if (request.strategy.smartRouting) {
    state = await autoModeStep(state, { local: request.local, post, readKey: deps.readKey });
  }
  if (state.hybrid && state.provider !== 'ollama') {
    state = await hybridStep(state, { localModels: request.local.models, post, appendToLast: deps.appendToLast, compress: deps.compress });
  }
  return state;
}
