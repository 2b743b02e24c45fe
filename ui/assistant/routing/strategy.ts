// The routing strategy the user picks in the top bar: "auto" (smart routing, hybrid allowed),
// "max" (smart routing, straight to premium) or "local" (no routing). Held as the two flags that
// routing reads.
import { useSyncExternalStore } from 'react';
import { createStore } from '../providers/store';

export type RoutingStrategy = 'auto' | 'max' | 'local';

export interface RoutingFlags {
  smartRouting: boolean;
  hybridAllowance: boolean;
}

export function flagsFor(strategy: RoutingStrategy): RoutingFlags {
  return { smartRouting: strategy !== 'local', hybridAllowance: strategy === 'auto' };
}

export function strategyOf(flags: RoutingFlags): RoutingStrategy {
  if (!flags.smartRouting) return 'local';
  return flags.hybridAllowance ? 'auto' : 'max';
}

export const routingStrategyStore = createStore<RoutingFlags>(flagsFor('local'));

export function setRoutingStrategy(strategy: RoutingStrategy): void {
  routingStrategyStore.set(flagsFor(strategy));
}

export function currentRoutingStrategy(): RoutingStrategy {
  return strategyOf(routingStrategyStore.get());
}

const subscribe = (listener: () => void) => routingStrategyStore.subscribe(listener);

/** The active strategy, for the buttons that show and switch it. */
export function useRoutingStrategy(): RoutingStrategy {
  return useSyncExternalStore(subscribe, currentRoutingStrategy);
}
