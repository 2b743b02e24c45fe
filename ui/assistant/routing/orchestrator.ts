// The orchestrator: with several model configurations enabled, each request goes to the one that
// suits it best.
import type { ProviderRecord } from '../providers/types';
import type { PostMessage } from './types';

const CODING_TASK_WORDS = ['codigo', 'code', 'funcion', 'bug'];

const isCodingSpecialist = (c: ProviderRecord) =>
  c.name.toLowerCase().includes('mimo') || c.model.toLowerCase().includes('coder') || c.provider === 'anthropic' || c.provider === 'deepseek';

const isGeneralist = (c: ProviderRecord) => c.provider === 'openai' || c.provider === 'gemini';

function bestConfiguration(enabled: readonly ProviderRecord[], text: string): ProviderRecord {
  const lower = text.toLowerCase();
  const fits = CODING_TASK_WORDS.some((word) => lower.includes(word)) ? isCodingSpecialist : isGeneralist;
  return enabled.find(fits) ?? enabled[0];
}

/** The configuration that serves this request; the active one when the choice fails. */
export function orchestrate(enabled: readonly ProviderRecord[], active: ProviderRecord, text: string, post: PostMessage): ProviderRecord {
  post({ role: 'system', text: `🧠 **Orquestador:** Analizando tarea para enrutar entre ${enabled.length} modelos habilitados...` });
  try {
    const chosen = bestConfiguration(enabled, text);
    post({ role: 'system', text: `🧠 **Orquestador:** Tarea asignada a **${chosen.name} (${chosen.model})** por ser el más apto.` });
    return chosen;
  } catch (error) {
    console.error('Error en orquestador, usando principal', error);
    return active;
  }
}
