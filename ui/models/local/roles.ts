// Which engine tile and which installed model count as active, and the orchestrator records.
import type { ProviderRecord } from '../../assistant/providers/types';
import type { InstalledModel, ModelSource } from './installed';

export interface EngineTile {
  id: 'ollama' | 'lmstudio' | 'gpt4all';
  icon: string;
  name: string;
  port: number;
}

export const ENGINE_TILES: EngineTile[] = [
  { id: 'ollama', icon: '🦙', name: 'Ollama', port: 11434 },
  { id: 'lmstudio', icon: '🤖', name: 'LM Studio', port: 1234 },
  { id: 'gpt4all', icon: '💻', name: 'GPT4All', port: 4891 },
];

export function tileState(tile: EngineTile, active: ProviderRecord, models: InstalledModel[]) {
  const count = models.filter((m) => m.source === tile.id).length;
  const isActive = active.provider === tile.id || active.name.includes(tile.name);
  return { active: isActive, detected: !isActive && count > 0, count };
}

/** Whether installed model `name` of `source` is the active record's model. */
export function isActiveModel(source: ModelSource, name: string, active: ProviderRecord): boolean {
  if (source === 'ollama') return active.provider === 'ollama' && (active.model === name || active.model.startsWith(name.split(':')[0]));
  if (source === 'lmstudio') return active.provider === 'openai' && active.name.includes('LM Studio') && active.model === name;
  if (source === 'gpt4all') return active.provider === 'openai' && active.name.includes('GPT4All') && active.model === name;
  return false;
}

export function orchestratorRecord(source: 'ollama' | 'lmstudio', name: string, bases: { ollama: string; lmstudio: string }): ProviderRecord {
  return source === 'ollama'
    ? { provider: 'ollama', name, baseUrl: bases.ollama, model: name, apiKey: '' }
    : { provider: 'lmstudio', name: 'LM Studio', baseUrl: bases.lmstudio, model: name, apiKey: '' };
}

export const isOrchestrated = (enabled: ProviderRecord[], name: string) => enabled.some((c) => c.model === name);

/** "localhost:11434" from an engine's address, falling back to the tile's own port. */
export function endpointText(base: string, port: number): string {
  try {
    const url = new URL(base);
    return `localhost:${url.port || port}`;
  } catch {
    return `localhost:${port}`;
  }
}
