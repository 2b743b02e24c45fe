import { afterEach, expect, it, vi } from 'vitest';
import { currentRoutingStrategy, flagsFor, routingStrategyStore, setRoutingStrategy, strategyOf } from './strategy';

afterEach(() => setRoutingStrategy('local'));

it('starts local', () => {
  expect(currentRoutingStrategy()).toBe('local');
});

it.each([
  ['auto', { smartRouting: true, hybridAllowance: true }],
  ['max', { smartRouting: true, hybridAllowance: false }],
  ['local', { smartRouting: false, hybridAllowance: false }],
] as const)('%s is held as %j', (strategy, flags) => {
  const listener = vi.fn();
  const unsubscribe = routingStrategyStore.subscribe(listener);
  setRoutingStrategy(strategy);
  unsubscribe();
  expect(routingStrategyStore.get()).toEqual(flags);
  expect(strategyOf(flagsFor(strategy))).toBe(strategy);
  expect(currentRoutingStrategy()).toBe(strategy);
  expect(listener).toHaveBeenCalledTimes(1);
});
