// Rules of the setup screen that need no request: which entry is active, where a model list is
// asked for, and how a listed id becomes a model entry.
import { KEY_SENTINEL } from '../../assistant/providers/keys';
import { dropNonChatIds, familyRule } from '../../assistant/providers/model_filters';
import type { ProviderRecord } from '../../assistant/providers/types';
import { openAiUrl } from '../../assistant/providers/urls';
import { defaultApiBase, entryBaseUrl, type ModelEntry, type ProviderEntry } from './catalogue';
import { CLOUD_TEXTS } from './texts';

/** Names an active "openai" record carries for the OpenAI-compatible entries it stands for. */
const OPENAI_RECORD_NAMES: Readonly<Record<string, string>> = {
  openai: 'OpenAI',
  deepseek: 'DeepSeek',
  grok: 'xAI Grok',
  cohere: 'Cohere',
};

/** The entry's models now: the detected list when there is one, else the built-in list. */
export function currentModels(entry: ProviderEntry, detected?: ModelEntry[]): ModelEntry[] {
  return detected && detected.length ? detected : entry.models;
}

export function isActiveEntry(entry: ProviderEntry, record: ProviderRecord, models: ModelEntry[]): boolean {
  if (!models.some((model) => model.id === record.model)) return false;
  if (record.provider === entry.id) return true;
  return record.provider === 'openai' && OPENAI_RECORD_NAMES[entry.id] !== undefined && record.name === OPENAI_RECORD_NAMES[entry.id];
}

/** The API base for testing and listing: the entry's override, else the default base of its id. */
export function listingBase(entry: ProviderEntry): string {
  return entryBaseUrl(entry) || defaultApiBase(entry.id);
}

/** The model-list URL of an OpenAI-compatible entry; empty when the entry has no API base. */
export function modelListUrl(entry: ProviderEntry): string {
  const base = listingBase(entry);
  return base ? openAiUrl(base, 'models') : '';
}

const spaced = (rest: string) => rest.replace(/-/g, ' ');

export function detectedName(id: string): string {
  if (id.startsWith('gpt-')) return `GPT-${spaced(id.slice(4))}`;
  if (id.startsWith('gemini-')) return `Gemini ${spaced(id.slice(7))}`;
  if (id.startsWith('llama-')) return `Llama ${spaced(id.slice(6))}`;
  return id;
}

const hasAny = (text: string, parts: string[]) => parts.some((part) => text.includes(part));

export function detectedTier(id: string): string {
  const lower = id.toLowerCase();
  if (hasAny(lower, ['pro', 'opus', 'large', 'reasoner', 'o3', 'o1'])) return '⭐ Flagship';
  if (hasAny(lower, ['flash', 'haiku', 'mini', 'small'])) return '⚡ Eficiente';
  if (hasAny(lower, ['code', 'coder'])) return '💻 Código';
  return '🔥 Recomendado';
}

export function detectedContext(entryId: string, id: string): string {
  if (entryId === 'gemini') return '1M';
  if (id.includes('32k')) return '32K';
  if (hasAny(id, ['200k', 'opus', 'sonnet', 'haiku'])) return '200K';
  if (hasAny(id, ['256k', 'codestral'])) return '256K';
  return '128K';
}

/** A listed id as a model entry: the built-in one when the catalogue knows it. */
export function modelEntryFor(entry: ProviderEntry, id: string): ModelEntry {
  const known = entry.models.find((model) => model.id === id);
  if (known) return known;
  return {
    id,
    name: detectedName(id),
    tier: detectedTier(id),
    ctx: detectedContext(entry.id, id),
    desc: CLOUD_TEXTS['es-LA'].detectedModel(entry.name),
  };
}

/** The listing's exclusion list and family rules, with the entry's id and name as the provider's. */
export function chatIdsOf(entry: ProviderEntry, ids: string[]): string[] {
  const chatIds = dropNonChatIds(ids);
  const rule = familyRule(entry.id, entry.name);
  const narrowed = rule ? chatIds.filter(rule) : chatIds;
  return narrowed.length ? narrowed : chatIds;
}

/** A key that can be sent: the keychain marker stands for no typed key. */
export function usableKey(key: string | undefined): string {
  return key && key !== KEY_SENTINEL ? key : '';
}
