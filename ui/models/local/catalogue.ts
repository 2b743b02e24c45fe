// The catalogue of free Ollama models: the built-in list, the maker's remote list when it is
// usable, and the marks and states of each card.
import type { MachineProfile } from '../../lib/types';

export interface CatalogueEntry {
  tag: string;
  name: string;
  dev: string;
  category: string;
  cutoff: string;
  desc: string;
  size: string;
  req: string;
  badges: string[];
}

const entry = (
  tag: string, name: string, dev: string, category: string, cutoff: string, size: string, req: string,
  badges: string[], desc: string,
): CatalogueEntry => ({ tag, name, dev, category, cutoff, desc, size, req, badges });

export const BUILT_IN_CATALOGUE: readonly CatalogueEntry[] = Object.freeze([
  entry('deepseek-r1:1.5b', 'DeepSeek R1 1.5B', 'DeepSeek', 'mini', 'Ene 2025', '1.3 GB', '4GB RAM', ['🧠 Razonamiento', '⚡ Rápido', '✨ 2025'], 'Modelo de razonamiento ultraligero de DeepSeek. Piensa antes de responder.'),
  entry('qwen2.5-coder:3b', 'Qwen 2.5 Coder 3B', 'Alibaba', 'mini', 'Sep 2024', '1.9 GB', '4GB RAM', ['🛠️ Código', '🏆 Top', '⚡ Rápido'], 'El rey del código actual para hardware modesto. Rápido y preciso.'),
  entry('llama3.2:3b', 'Llama 3.2 3B', 'Meta', 'mini', 'Sep 2024', '2.0 GB', '4GB RAM', ['🌎 Multilingüe', '💬 Chat'], 'Llama 3.2 en tamaño mediano. Multilingüe, ágil y versátil.'),
  entry('gemma4:e4b', 'Gemma 4 E4B', 'Google', 'mini', 'Abr 2026', '2.5 GB', '4GB RAM', ['💬 Chat', '⭐ Popular', '✨ 2026'], 'Modelo super eficiente de Google optimizado para laptops y hardware modesto.'),
  entry('phi4-mini', 'Phi-4 Mini', 'Microsoft', 'mini', 'Feb 2025', '2.2 GB', '4GB RAM', ['🧠 Razonamiento', '🌐 128K', '✨ 2025'], 'Microsoft Phi-4 en versión mini, con razonamiento avanzado y bajo consumo.'),
  entry('deepseek-r1:8b', 'DeepSeek R1 8B', 'DeepSeek', 'medium', 'Ene 2025', '4.7 GB', '8GB RAM', ['🧠 Razonamiento', '🏆 Top', '✨ 2025'], 'Razonamiento analítico espectacular. Versión destilada de Llama 3.1.'),
  entry('qwen3:8b', 'Qwen 3 8B', 'Alibaba', 'medium', 'Mar 2026', '4.7 GB', '8GB RAM', ['🌟 General', '🔥 Potente', '✨ 2026'], 'Modelo general insignia de Alibaba. Excelente en redacción y lógica.'),
  entry('qwen2.5-coder:7b', 'Qwen 2.5 Coder 7B', 'Alibaba', 'medium', 'Sep 2024', '4.7 GB', '8GB RAM', ['🛠️ Código', '🏆 Top'], 'El mejor modelo de programación local en su tamaño. Supera a modelos de 70B.'),
  entry('gemma4:12b', 'Gemma 4 12B', 'Google', 'medium', 'Abr 2026', '7.2 GB', '16GB RAM', ['🧠 Razonamiento', '👁️ Visión', '✨ 2026'], 'Modelo multimodal estrella de Google para estaciones de trabajo. Razonamiento premium.'),
  entry('phi4', 'Phi-4 (14B)', 'Microsoft', 'medium', 'Dic 2024', '9.1 GB', '16GB RAM', ['🧠 Razonamiento', '🏆 Top'], 'Flagship de Microsoft. Razonamiento científico y lógico avanzado.'),
  entry('nomic-embed-text', 'Nomic Embed', 'Nomic', 'special', 'Feb 2024', '274 MB', '2GB RAM', ['🔍 Embeddings', '⭐ Popular'], 'Embeddings para búsqueda semántica de código e indexación RAG.'),
  entry('mxbai-embed-large', 'MxBai Embed Large', 'MixedBread', 'special', 'Mar 2024', '670 MB', '2GB RAM', ['🔍 Embeddings', '🏆 Top'], 'Embeddings de alta fidelidad para RAG. Superior a la media.'),
  entry('llava:7b', 'LLaVA 7B', 'LLaVA', 'special', 'Dic 2023', '4.7 GB', '8GB RAM', ['👁️ Visión', '🖼️ Multimodal'], 'Modelo Vision. Analiza imágenes de pantalla y diagramas de UI.'),
]);

/** The catalogue's sections in screen order; their titles are in the screen's texts. */
export const CATALOGUE_SECTIONS = ['mini', 'medium', 'special'] as const;

const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/** A remote entry in the catalogue's shape; null without a tag, so no card can pull "undefined". */
function remoteEntry(value: unknown): CatalogueEntry | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  const tag = text(v.tag).trim();
  if (!tag) return null;
  const badges = Array.isArray(v.badges) ? v.badges.filter((b): b is string => typeof b === 'string') : [];
  return entry(tag, text(v.name) || tag, text(v.dev), text(v.category), text(v.cutoff), text(v.size), text(v.req), badges, text(v.desc));
}

/** The remote list when it is a non-empty array of usable entries; otherwise the built-in one. */
export function chooseCatalogue(remote: unknown): readonly CatalogueEntry[] {
  if (!Array.isArray(remote) || remote.length === 0) return BUILT_IN_CATALOGUE;
  const entries = remote.map(remoteEntry).filter((e): e is CatalogueEntry => e !== null);
  return entries.length > 0 ? entries : BUILT_IN_CATALOGUE;
}

export const CATALOGUE_FETCH_FAILED = 'No se pudo obtener el catálogo de modelos web, usando la base de datos local.';

/** Fetches the remote catalogue and picks the list to show; a failure keeps the built-in one. */
export async function loadCatalogue(fetchRemote: () => Promise<unknown>): Promise<readonly CatalogueEntry[]> {
  try {
    return chooseCatalogue(await fetchRemote());
  } catch (error) {
    console.warn(CATALOGUE_FETCH_FAILED, error);
    return BUILT_IN_CATALOGUE;
  }
}

// The marks stay in Spanish here; the screen shows them in its own language.
export const SLOW_MARK = '⚠️ Puede ir lento';
export const RECOMMENDED_MARK = '✨ Recomendado';

/** The mark of a card against the machine's memory, or "" (no profile, or a special model). */
export function hardwareMark(category: string, profile: MachineProfile | null): string {
  if (!profile) return '';
  if (category === 'medium') return profile.recommended_category === 'mini' ? SLOW_MARK : RECOMMENDED_MARK;
  return category === 'mini' ? RECOMMENDED_MARK : '';
}

export interface PullProgress {
  status: string;
  percent: number;
}

export type CardState =
  | { kind: 'pulling'; status: string; percent: number; failed: boolean }
  | { kind: 'installed'; installedName: string; active: boolean }
  | { kind: 'available' };

const base = (tag: string) => tag.split(':')[0];

/** Whether model `model` is the tag (or a size of the same model). */
export const sameModel = (model: string, tag: string) => model === tag || model.startsWith(base(tag));

export function cardState(
  tag: string,
  progress: PullProgress | undefined,
  availableModels: string[],
  active: { provider: string; model: string },
): CardState {
  // A failed pull stays here (percent 0) until the screen is shown anew.
  if (progress && progress.percent < 100) {
    return { kind: 'pulling', status: progress.status, percent: progress.percent, failed: PULL_FAILURES.includes(progress.status) };
  }
  const installed = availableModels.find((m) => sameModel(m, tag));
  if (progress?.percent === 100 || installed) {
    return {
      kind: 'installed',
      installedName: installed ?? tag,
      active: active.provider === 'ollama' && sameModel(active.model, tag),
    };
  }
  return { kind: 'available' };
}

export const PULL_FAILURES = ['Error de descarga', 'Fallo ejecución', 'Error de conexión'];
