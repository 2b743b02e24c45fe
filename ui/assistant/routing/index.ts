// Request routing: which model answers a chat request, and in what form.
export { routeRequest, type RouteRequest, type RouteDeps } from './route_request';
export { decideAutoMode, countWords, type AutoMode, type AutoModeDecision } from './auto_mode';
export { orchestrate } from './orchestrator';
export { swarmStep, consolidationPrompt, sendToSwarmModel, type SwarmSend, type SwarmDeps } from './swarm';
export { autoModeStep, availableProviders, type AutoModeDeps } from './auto_step';
export { hybridStep, compressorPrompt, expertPrompt, sendToCompressor, type CompressorSend, type HybridDeps } from './hybrid';
export { cloudRoute, type CloudRoute } from './cloud_routes';
export { ROUTING_PROVIDERS, routingKeyAccount, readRoutingKeys, readSecureCredential, type RoutingProvider, type RoutingKeys, type KeyReader } from './routing_keys';
export {
  routingStrategyStore,
  setRoutingStrategy,
  currentRoutingStrategy,
  useRoutingStrategy,
  flagsFor,
  strategyOf,
  type RoutingStrategy,
  type RoutingFlags,
} from './strategy';
export type * from './types';
