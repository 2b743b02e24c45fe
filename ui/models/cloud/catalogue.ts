// The built-in catalogue of cloud providers and their models.
import { providerEndpoints, type ProviderEndpoints } from '../../assistant/providers/endpoints';

export interface ModelEntry {
  id: string;
  name: string;
  desc: string;
  ctx: string;
  tier: string;
}

export interface ProviderEntry {
  id: string;
  name: string;
  icon: string;
  color: string;
  /** A background gradient of the entry's colour. */
  gradient: string;
  website: string;
  desc: string;
  badge: string;
  /** The provider's own API base; read through `entryBaseUrl`, which the user may change. */
  baseUrlOverride?: string;
  models: ModelEntry[];
  /** How the provider's keys begin, shown as a sample in the key field. */
  keyPrefix: string;
}

const m = (id: string, name: string, ctx: string, tier: string, desc: string): ModelEntry => ({ id, name, desc, ctx, tier });

const gradient = (color: string) => `linear-gradient(135deg, ${color}22 0%, ${color}08 100%)`;

interface EntrySource extends Omit<ProviderEntry, 'gradient' | 'baseUrlOverride'> {
  endpoint?: keyof ProviderEndpoints;
}

const SOURCES: EntrySource[] = [
  {
    id: 'anthropic', name: 'Anthropic Claude', icon: '🧠', color: '#d97757', badge: '🥇 Mejor Razonamiento',
    website: 'https://console.anthropic.com/settings/keys', keyPrefix: 'sk-ant-',
    desc: 'Los modelos Claude razonan con cuidado y siguen instrucciones largas con precisión. Ideales para depurar y revisar código complejo.',
    models: [
      m('claude-opus-4-5', 'Claude Opus 4.5', '200K', '⭐ Flagship', 'El modelo más capaz de Anthropic para razonamiento profundo.'),
      m('claude-sonnet-4-5', 'Claude Sonnet 4.5', '200K', '🔥 Recomendado', 'Equilibrio entre calidad y velocidad para el trabajo diario.'),
      m('claude-haiku-3-5', 'Claude Haiku 3.5', '200K', '⚡ Rápido', 'Respuestas veloces y económicas para tareas sencillas.'),
      m('claude-code', 'Claude Code', '200K', '💻 Código', 'Afinado para escribir y refactorizar código.'),
    ],
  },
  {
    id: 'openai', name: 'OpenAI GPT', icon: '⚡', color: '#10b981', badge: '🌍 Más Popular',
    website: 'https://platform.openai.com/api-keys', keyPrefix: 'sk-proj-', endpoint: 'openai',
    desc: 'La familia GPT y los modelos de razonamiento o-series. El ecosistema más usado del mundo.',
    models: [
      m('o3', 'OpenAI o3', '200K', '⭐ SOTA', 'Razonamiento de vanguardia para matemáticas, ciencia y código.'),
      m('o4-mini', 'OpenAI o4-mini', '128K', '🔥 Eficiente', 'Razonamiento rápido a bajo costo.'),
      m('gpt-4o', 'GPT-4o', '128K', '🔥 Recomendado', 'Modelo multimodal versátil para casi cualquier tarea.'),
      m('gpt-4o-mini', 'GPT-4o mini', '128K', '⚡ Económico', 'Versión ligera de GPT-4o, muy económica.'),
      m('gpt-4-turbo', 'GPT-4 Turbo', '128K', '🛡️ Estable', 'Generación anterior, estable y probada.'),
    ],
  },
  {
    id: 'gemini', name: 'Google Gemini', icon: '✨', color: '#4285f4', badge: '🌐 Mayor Contexto',
    website: 'https://aistudio.google.com/app/apikey', keyPrefix: 'AIza',
    desc: 'Los modelos de Google con ventanas de contexto de hasta un millón de tokens. Perfectos para proyectos enteros y documentación.',
    models: [
      m('gemini-3.5-flash', 'Gemini 3.5 Flash', '1M', '🚀 Nuevo', 'La generación más reciente, rápida y multimodal.'),
      m('gemini-3.5-pro', 'Gemini 3.5 Pro', '1M', '⭐ Próximamente / Beta', 'El próximo modelo insignia de Google, en beta.'),
      m('gemini-2.5-pro', 'Gemini 2.5 Pro', '1M', '⭐ Flagship', 'Razonamiento avanzado con contexto enorme.'),
      m('gemini-2.5-flash', 'Gemini 2.5 Flash', '1M', '🔥 Recomendado', 'Rápido y capaz, el mejor equilibrio de la familia.'),
      m('gemini-2.0-flash', 'Gemini 2.0 Flash', '1M', '⚡ Multimodal', 'Entiende texto, imágenes y audio con baja latencia.'),
      m('gemini-1.5-pro', 'Gemini 1.5 Pro', '1M', '📚 Contexto largo', 'Probado para analizar documentos muy extensos.'),
    ],
  },
  {
    id: 'antigravity', name: 'Google Antigravity', icon: '🚀', color: '#8b5cf6', badge: '🤖 Agentes Autónomos',
    website: 'https://aistudio.google.com/app/apikey', keyPrefix: 'AIza',
    desc: 'Los modelos Gemini dentro de la plataforma de agentes de Google, pensada para tareas autónomas de varios pasos.',
    models: [
      m('gemini-3.5-flash', 'AGY + Gemini 3.5 Flash', '1M', '🚀 Nuevo Agent', 'Agente ágil sobre la generación más reciente de Gemini.'),
      m('gemini-2.5-pro', 'AGY + Gemini 2.5 Pro', '1M', '⭐ Full Agent', 'Agente completo para tareas largas y complejas.'),
      m('gemini-2.5-flash', 'AGY + Gemini 2.5 Flash', '1M', '⚡ Fast Agent', 'Agente rápido para tareas cortas.'),
    ],
  },
  {
    id: 'groq', name: 'Groq (LPU Cloud)', icon: '⚡', color: '#f97316', badge: '🏎️ Más Rápido',
    website: 'https://console.groq.com/keys', keyPrefix: 'gsk_', endpoint: 'groq',
    desc: 'Modelos abiertos servidos en chips LPU a cientos de tokens por segundo. Tiene un nivel gratuito.',
    models: [
      m('llama-3.3-70b-versatile', 'Llama 3.3 70B', '128K', '⭐ Mejor calidad', 'El modelo abierto más capaz de Meta en Groq.'),
      m('llama-3.1-8b-instant', 'Llama 3.1 8B Instant', '128K', '🔥 Ultra Rápido', 'Respuestas casi instantáneas.'),
      m('mixtral-8x7b-32768', 'Mixtral 8×7B', '32K', '💻 Código', 'Mezcla de expertos sólida para código.'),
      m('gemma2-9b-it', 'Gemma 2 9B', '8K', '⚡ Compacto', 'Modelo compacto de Google para tareas ligeras.'),
    ],
  },
  {
    id: 'mistral', name: 'Mistral AI', icon: '🌊', color: '#fa7343', badge: '🇪🇺 Privacidad EU',
    website: 'https://console.mistral.ai/api-keys', keyPrefix: 'mst', endpoint: 'mistral',
    desc: 'Laboratorio europeo con servidores en la UE y cumplimiento GDPR. Codestral es uno de los mejores modelos de código.',
    models: [
      m('mistral-large-latest', 'Mistral Large 2', '128K', '⭐ Flagship', 'El modelo insignia de Mistral para tareas complejas.'),
      m('codestral-latest', 'Codestral', '256K', '💻 Mejor Código', 'Especializado en código, con autocompletado de calidad.'),
      m('mistral-small-latest', 'Mistral Small 3.1', '128K', '⚡ Económico', 'Ligero y económico para el día a día.'),
      m('pixtral-large-latest', 'Pixtral Large', '128K', '👁️ Visión', 'Entiende imágenes, diagramas y capturas.'),
    ],
  },
  {
    id: 'grok', name: 'xAI Grok', icon: '𝕏', color: '#ffffff', badge: '📡 Datos en Tiempo Real',
    website: 'https://console.x.ai', keyPrefix: 'xai-', endpoint: 'xai',
    desc: 'Los modelos Grok de xAI, con acceso a información actual y un estilo directo.',
    models: [
      m('grok-3', 'Grok 3', '131K', '⭐ Flagship', 'El modelo más capaz de xAI.'),
      m('grok-3-mini', 'Grok 3 Mini', '131K', '⚡ Económico', 'Razonamiento ligero a bajo costo.'),
      m('grok-2-vision', 'Grok 2 Vision', '32K', '👁️ Visión', 'Analiza imágenes además de texto.'),
    ],
  },
  {
    id: 'deepseek', name: 'DeepSeek', icon: '🔬', color: '#3b82f6', badge: '💰 Mejor Precio/Calidad',
    website: 'https://platform.deepseek.com/api_keys', keyPrefix: 'sk-', endpoint: 'deepseek',
    desc: 'Modelos de razonamiento y código de muy bajo costo con cadena de pensamiento visible.',
    models: [
      m('deepseek-reasoner', 'DeepSeek R1', '64K', '⭐ Razonamiento', 'Razona paso a paso antes de responder.'),
      m('deepseek-chat', 'DeepSeek V3', '64K', '🔥 Mejor Valor', 'Modelo general de gran calidad a precio mínimo.'),
      m('deepseek-coder', 'DeepSeek Coder V2', '128K', '💻 Código', 'Especializado en programación.'),
    ],
  },
  {
    id: 'cohere', name: 'Cohere', icon: '🔗', color: '#39d353', badge: '🏢 Empresarial RAG',
    website: 'https://dashboard.cohere.com/api-keys', keyPrefix: 'co-', endpoint: 'cohere',
    desc: 'Modelos Command pensados para empresas, búsqueda aumentada (RAG) y uso de herramientas.',
    models: [
      m('command-r-plus-08-2024', 'Command R+', '128K', '⭐ RAG Top', 'El mejor modelo de Cohere para RAG y herramientas.'),
      m('command-r-08-2024', 'Command R', '128K', '🔥 Empresarial', 'Eficiente para flujos empresariales.'),
    ],
  },
  {
    id: 'zhipu', name: 'Zhipu AI (GLM)', icon: '🇨🇳', color: '#0284c7', badge: '🧠 Líder GLM-5', endpoint: 'zhipu',
    website: 'https://open.bigmodel.cn/usercenter/apikeys', keyPrefix: 'glm.',
    desc: 'La familia GLM de Zhipu AI, con modelos de razonamiento y un nivel gratuito.',
    models: [
      m('glm-5.2', 'GLM-5.2', '1M', '🧠 Reasoning', 'Razonamiento avanzado de nueva generación.'),
      m('glm-4-plus', 'GLM-4 Plus', '128K', '⭐ Flagship', 'El modelo insignia de la serie GLM-4.'),
      m('glm-4-0520', 'GLM-4 (0520)', '128K', '💻 Coding', 'Versión estable orientada a código.'),
      m('glm-4-flash', 'GLM-4 Flash', '128K', '⚡ Gratis', 'Rápido y gratuito para tareas ligeras.'),
    ],
  },
  {
    id: 'dashscope', name: 'Alibaba Qwen (DashScope)', icon: '🐼', color: '#ff6a00', badge: '⚡ Directo DashScope', endpoint: 'dashscope',
    website: 'https://dashscope.console.aliyun.com/apiKey', keyPrefix: 'sk-',
    desc: 'Los modelos Qwen de Alibaba Cloud a través de la interfaz compatible de DashScope.',
    models: [
      m('qwen-max', 'Qwen Max', '128K', '⭐ Flagship', 'El modelo más capaz de la familia Qwen.'),
      m('qwen2.5-coder-32b-instruct', 'Qwen 2.5 Coder 32B', '128K', '💻 Coding', 'Uno de los mejores modelos abiertos de código.'),
      m('qwen2.5-coder-7b-instruct', 'Qwen 2.5 Coder 7B', '128K', '⚡ Rápido', 'Versión ligera y veloz para código.'),
    ],
  },
];

/** Only these entries carry their own API base; the others go through the default bases below. */
const OWN_BASE = ['grok', 'deepseek', 'cohere', 'zhipu', 'dashscope'];

/** The catalogue in display order, with the API bases of the endpoints in force now. */
export function cloudProviders(): ProviderEntry[] {
  const endpoints = providerEndpoints();
  return SOURCES.map(({ endpoint, ...entry }) => ({
    ...entry,
    gradient: gradient(entry.color),
    ...(OWN_BASE.includes(entry.id) && endpoint ? { baseUrlOverride: endpoints[endpoint] } : {}),
  }));
}

/**
 * The provider id a switch or an orchestrator record uses for an entry. Antigravity's models are
 * Gemini models reached with a Gemini key and it has no API of its own, so it is served by Gemini.
 */
export function servingId(entryId: string): string {
  return entryId === 'antigravity' ? 'gemini' : entryId;
}

/** API base for testing and listing when an entry has none of its own. */
export function defaultApiBase(id: string): string {
  const endpoints = providerEndpoints();
  if (id === 'openai' || id === 'groq' || id === 'mistral' || id === 'huggingface') return endpoints[id];
  return '';
}

/** API base of an orchestrator record: the default bases, and Anthropic's and Gemini's too. */
export function orchestratorApiBase(id: string): string {
  if (id === 'anthropic' || id === 'gemini') return providerEndpoints()[id];
  return defaultApiBase(id);
}

// Base URLs typed by the user hold until the program ends; they are never stored.
const typedBases = new Map<string, string>();

export function setTypedBaseUrl(id: string, value: string): void {
  typedBases.set(id, value);
}

export function clearTypedBaseUrls(): void {
  typedBases.clear();
}

/** The entry's base URL override: what the user typed this run, else the built-in one, else empty. */
export function entryBaseUrl(entry: ProviderEntry): string {
  return typedBases.get(entry.id) ?? entry.baseUrlOverride ?? '';
}

/** The entries that show the base URL field. */
export function showsBaseUrlField(entry: ProviderEntry): boolean {
  return entry.id === 'openai' || entry.id === 'dashscope' || entry.baseUrlOverride !== undefined;
}

export const TIER_COLORS: Readonly<Record<string, string>> = {
  ...Object.fromEntries(['⭐ Flagship', '⭐ SOTA', '⭐ Full Agent', '⭐ RAG Top', '⭐ Mejor calidad', '⭐ Razonamiento'].map((t) => [t, '#f59e0b'])),
  ...Object.fromEntries(['🔥 Recomendado', '🔥 Eficiente', '🔥 Mejor Valor', '🔥 Empresarial'].map((t) => [t, '#ef4444'])),
  ...Object.fromEntries(['💻 Código', '💻 Mejor Código'].map((t) => [t, '#3b82f6'])),
  ...Object.fromEntries(['⚡ Rápido', '⚡ Ultra Rápido', '⚡ Económico', '⚡ Compacto', '⚡ Fast Agent'].map((t) => [t, '#10b981'])),
  '👁️ Visión': '#8b5cf6',
  '📚 Contexto largo': '#06b6d4',
  '🛡️ Estable': '#6b7280',
  '📡 Datos en Tiempo Real': '#ec4899',
};

export function tierColor(tier: string): string {
  return TIER_COLORS[tier] ?? '#888';
}

export const COMPARISON_ROWS: string[][] = [
  ['Anthropic', 'Claude Opus 4.5', '200K', 'Razonamiento + Seguridad', '🇺🇸 Alta'],
  ['OpenAI', 'o3', '200K', 'Matemáticas + STEM', '🇺🇸 Media'],
  ['Google', 'Gemini 2.5 Pro', '1M', 'Contexto largo + Docs', '🇺🇸 Media'],
  ['Antigravity', 'AGY + G2.5 Pro', '1M', 'Agentes autónomos', '🇺🇸 Alta'],
  ['Groq', 'Llama 3.3 70B', '128K', 'Velocidad extrema', '🇺🇸 Alta'],
  ['Mistral', 'Codestral', '256K', 'Código + GDPR', '🇪🇺 Máxima'],
  ['xAI', 'Grok 3', '131K', 'Datos en tiempo real', '🇺🇸 Media'],
  ['DeepSeek', 'R1', '64K', 'Precio/calidad + CoT', '🇨🇳 Baja'],
  ['Cohere', 'Command R+', '128K', 'RAG Empresarial', '🇨🇦 Alta'],
];
