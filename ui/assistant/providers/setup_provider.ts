// Switching the active provider.
import { commands } from '../../lib/bridge';
import { basicConnectionCheck } from './connection';
import { resolveKey } from './keys';
import { LISTED_PROVIDERS, listProviderModels } from './listing';
import { LOCAL_PRESETS, OPENAI_KEY_SHARERS, presetRecord } from './presets';
import { providerStore } from './store';
import type { ProviderRecord } from './types';

export interface ProviderChatMessage {
  role: 'ai';
  text: string;
}

/** What a switch does outside this layer; the chat wires these in. */
export interface ProviderEffects {
  /** Replaces the whole chat with one message. */
  replaceChat(message: ProviderChatMessage): void;
  /** The connection check run after switching to a local preset. */
  checkConnection(): Promise<void>;
}

const defaultEffects: ProviderEffects = {
  replaceChat: () => {},
  checkConnection: basicConnectionCheck,
};

let effects: ProviderEffects = { ...defaultEffects };

export function wireProviderEffects(changes: Partial<ProviderEffects>): () => void {
  effects = { ...effects, ...changes };
  return () => {
    effects = { ...defaultEffects };
  };
}

export const providerSwitchMessage = (record: ProviderRecord): ProviderChatMessage => ({
  role: 'ai',
  text: `⚙️ Proveedor principal cambiado a **${record.name}** (${record.model}).`,
});

const sameConfig = (a: ProviderRecord, b: ProviderRecord) => a.provider === b.provider && a.model === b.model;

/** Adds a configuration to the orchestrator's list unless one with the same provider and model is there. */
export function addEnabledConfiguration(record: ProviderRecord): void {
  const list = providerStore.get().enabledAiConfigs;
  if (list.some((c) => sameConfig(c, record))) return;
  providerStore.set({ enabledAiConfigs: [...list, { ...record }] });
}

/** Adds a configuration the orchestrator lacks and removes one it has, but never the last one. */
export function toggleEnabledAiConfig(record: ProviderRecord): void {
  const list = providerStore.get().enabledAiConfigs;
  if (!list.some((c) => sameConfig(c, record))) {
    providerStore.set({ enabledAiConfigs: [...list, { ...record }] });
    return;
  }
  if (list.length === 1) return;
  providerStore.set({ enabledAiConfigs: list.filter((c) => !sameConfig(c, record)) });
}

/** The key a switch to `id` takes when none is given. */
export function carriedKey(id: string, active: ProviderRecord): string {
  if (active.provider === id) return active.apiKey;
  if (active.provider === 'openai' && OPENAI_KEY_SHARERS.includes(id)) return active.apiKey;
  return '';
}

/** Makes the preset `id` (with the given model, key and base URL when not empty) the active provider. */
export async function setupProvider(id: string, model = '', key = '', baseUrl = ''): Promise<void> {
  const active = providerStore.get().activeRecord;
  const record: ProviderRecord = presetRecord(id, key || carriedKey(id, active)) ?? { ...active, ...(key ? { apiKey: key } : {}) };
  if (model) record.model = model;
  if (baseUrl) record.baseUrl = baseUrl;

  try {
    await commands.saveAiConfig(record);
  } catch (error) {
    console.error('Error guardando configuración de IA:', error);
  }
  providerStore.set({ activeRecord: record });
  addEnabledConfiguration(record);
  effects.replaceChat(providerSwitchMessage(record));

  providerStore.set({ status: 'scanning' });
  if (LOCAL_PRESETS.includes(id)) {
    await effects.checkConnection();
    return;
  }
  const resolved = resolveKey(record.apiKey);
  providerStore.set({ status: resolved ? 'online' : 'offline' });
  if (!resolved) {
    providerStore.set({ availableModels: [] });
    return;
  }
  if (LISTED_PROVIDERS.includes(record.provider)) await listProviderModels(record, resolved);
}
