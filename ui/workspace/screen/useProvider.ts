import { useSyncExternalStore } from 'react';
import { providerStore, type ProviderState } from '../../assistant/providers/store';

const subscribe = (listener: () => void) => providerStore.subscribe(listener);

export function useProvider(): ProviderState {
  return useSyncExternalStore(subscribe, providerStore.get);
}
