// The chat's connection check: the provider status, the model list, a model that cannot chat
// corrected to one that can, and the greeting.
import { fetchServedModelNames } from '../providers/connection';
import { chatModels, isEmbeddingModel } from '../providers/model_filters';
import type { Store } from '../providers/store';
import type { ProviderState } from '../providers/store';
import type { ProviderRecord } from '../providers/types';
import type { Greeting } from './chat_texts';

export interface CheckDeps {
  providers: Store<ProviderState>;
  listModels(baseUrl: string): Promise<string[]>;
  saveRecord(record: ProviderRecord): Promise<unknown>;
  greet(greeting: Greeting): void;
}

function servesModel(chat: string[], model: string): boolean {
  return chat.some((name) => name === model || name.startsWith(`${model}:`));
}

export async function checkConnection(deps: CheckDeps): Promise<void> {
  const { providers } = deps;
  providers.set({ status: 'scanning' });
  let names: string[];
  try {
    names = await deps.listModels(providers.get().activeRecord.baseUrl);
  } catch {
    providers.set({ status: 'offline' });
    return;
  }
  providers.set({ status: 'online' });
  if (names.length) {
    providers.set({ availableModels: names });
    const chat = chatModels(names);
    const active = providers.get().activeRecord.model;
    const notServed = !servesModel(chat, active);
    if (notServed || isEmbeddingModel(active)) {
      const next = chat[0] ?? names[0];
      console.log(`Modelo '${active}' no válido para chat → cambiando a '${next}'`);
      const record = { ...providers.get().activeRecord, model: next };
      await deps.saveRecord(record).catch(() => {});
      providers.set({ activeRecord: record });
      if (notServed) {
        deps.greet({ kind: 'A', model: next });
        return;
      }
    }
  }
  const record = providers.get().activeRecord;
  deps.greet({ kind: 'B', name: record.name, model: record.model });
}

export const listServedModels = (baseUrl: string) => fetchServedModelNames(baseUrl);
