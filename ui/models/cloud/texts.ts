// The cloud provider screens' texts in both interface languages: the setup screen, its cards and the
// settings dialog's routing-key tab. Provider and model names and the catalogue's entries are data.
import { useI18n } from '../../shell/i18n/I18nProvider';
import type { RoutingProvider } from '../../assistant/routing/routing_keys';
import type { Language } from '../../shell/i18n/translations';
import { MODELS_EN, PROVIDERS_EN, TIERS_EN } from './catalogue_en';

const esLA = {
  heading: 'Integración Premium — Modelos de Vanguardia 2026',
  intro:
    'Conecta KELT DUZE con los laboratorios de IA oficiales sin intermediarios ni revendedores. Disfruta de menor latencia, costos de fábrica y máxima privacidad. Tu clave se guarda segura y cifrada en el keychain.',
  chips: ['🔒 Claves cifradas localmente', '🌍 Hub 100% Oficial', '🚀 Cero Revendedores', '⚡ Jun 2026 actualizado', '🤖 Soporte agentes autónomos'],
  tableTitle: '📊 Comparativa rápida 2026',
  columns: ['Proveedor', 'Mejor Modelo', 'Contexto', 'Especialidad', 'Privacidad'],
  rows: [
    ['Anthropic', 'Claude Opus 4.5', '200K', 'Razonamiento + Seguridad', '🇺🇸 Alta'],
    ['OpenAI', 'o3', '200K', 'Matemáticas + STEM', '🇺🇸 Media'],
    ['Google', 'Gemini 2.5 Pro', '1M', 'Contexto largo + Docs', '🇺🇸 Media'],
    ['Antigravity', 'AGY + G2.5 Pro', '1M', 'Agentes autónomos', '🇺🇸 Alta'],
    ['Groq', 'Llama 3.3 70B', '128K', 'Velocidad extrema', '🇺🇸 Alta'],
    ['Mistral', 'Codestral', '256K', 'Código + GDPR', '🇪🇺 Máxima'],
    ['xAI', 'Grok 3', '131K', 'Datos en tiempo real', '🇺🇸 Media'],
    ['DeepSeek', 'R1', '64K', 'Precio/calidad + CoT', '🇨🇳 Baja'],
    ['Cohere', 'Command R+', '128K', 'RAG Empresarial', '🇨🇦 Alta'],
  ],

  // The catalogue's own texts are Spanish; these give them in the screen's language.
  providerBadge: (_id: string, badge: string) => badge,
  providerDesc: (_id: string, desc: string) => desc,
  modelDesc: (_entryId: string, _modelId: string, desc: string) => desc,
  tier: (tier: string) => tier,
  detectedModel: (provider: string) => `Modelo dinámico detectado desde tu cuenta de ${provider}.`,
  active: '✓ ACTIVO',
  detecting: '⏳ Detectando...',
  modelCount: (n: number) => `${n} modelos`,
  modelLabel: 'Modelo a utilizar:',
  detectingModels: 'Detectando modelos disponibles en tu cuenta...',
  keyLabel: 'API Key:',
  getKey: 'Obtener clave →',
  keyPlaceholder: (prefix: string, provider: string) => `${prefix}... (API Key de ${provider})`,
  test: 'Probar',
  testOk: '✅ OK',
  testFailed: '❌ Fallo',
  baseUrlLabel: 'Base URL (Opcional - Para Workspaces/Proxies):',
  justPrincipal: '✅ ¡Principal!',
  principalActive: '✅ Principal y Activo',
  makePrincipal: 'Fijar Principal',
  removeFromOrchestrator: 'Quitar del orquestador',
  addToOrchestrator: 'Agregar al orquestador multi-modelo',
  multiplexed: '✓ Multiplexado',
  multiplex: '+ Multiplexar',
  keyNote: '🔒 Tu API key se guarda cifrada en el Keychain del OS. Nunca se almacena en texto plano.',
  multiplexWithoutKey: 'Por favor, ingresa una API Key para este proveedor antes de multiplexarlo.',

  routingTab: 'Proveedores Cloud',
  routingTitle: 'Proveedores Cloud Opcionales',
  routingIntro: [
    'KELT DUZE usa Ollama (Local) por defecto para privacidad absoluta. Configura estas API Keys opcionales si deseas habilitar el ',
    'Router Inteligente',
    ' que usará estos modelos para tareas de máxima complejidad (ej. debug profundo con Claude, o velocidad con Groq).',
  ],
  routingRows: {
    groq: ['Tier Gratuito Disponible', 'Ideal para generación de código ultra-rápida (Llama 3 70B).'],
    anthropic: ['Premium', 'El mejor razonamiento del mundo para depurar errores complejos (Claude 3.7 Sonnet).'],
    gemini: ['Premium / Gratis', 'Excelente para analizar proyectos enteros con su contexto de 1 a 2 millones de tokens.'],
    openrouter: ['', 'Acceso a miles de modelos en una sola API.'],
    openai: ['', 'GPT-4o y o1/o3-mini.'],
  } as Record<RoutingProvider, [chip: string, text: string]>,
  save: 'Guardar',
  saved: '✓ Guardada',
  removed: '✓ Eliminada',
  saveFailed: '⚠️ No se pudo guardar: ',
};

export type CloudTexts = typeof esLA;

const enUS: CloudTexts = {
  heading: 'Premium Integration — Frontier Models 2026',
  intro:
    "Connect KELT DUZE to the official AI labs with no middlemen or resellers. Enjoy lower latency, the labs' own prices and maximum privacy. Your key is stored safely, encrypted in the keychain.",
  chips: ['🔒 Keys encrypted locally', '🌍 100% Official Hub', '🚀 Zero Resellers', '⚡ Updated Jun 2026', '🤖 Autonomous agent support'],
  tableTitle: '📊 Quick comparison 2026',
  columns: ['Provider', 'Best Model', 'Context', 'Strength', 'Privacy'],
  rows: [
    ['Anthropic', 'Claude Opus 4.5', '200K', 'Reasoning + Safety', '🇺🇸 High'],
    ['OpenAI', 'o3', '200K', 'Math + STEM', '🇺🇸 Medium'],
    ['Google', 'Gemini 2.5 Pro', '1M', 'Long context + Docs', '🇺🇸 Medium'],
    ['Antigravity', 'AGY + G2.5 Pro', '1M', 'Autonomous agents', '🇺🇸 High'],
    ['Groq', 'Llama 3.3 70B', '128K', 'Extreme speed', '🇺🇸 High'],
    ['Mistral', 'Codestral', '256K', 'Code + GDPR', '🇪🇺 Maximum'],
    ['xAI', 'Grok 3', '131K', 'Real-time data', '🇺🇸 Medium'],
    ['DeepSeek', 'R1', '64K', 'Price/quality + CoT', '🇨🇳 Low'],
    ['Cohere', 'Command R+', '128K', 'Enterprise RAG', '🇨🇦 High'],
  ],

  providerBadge: (id: string, badge: string) => PROVIDERS_EN[id]?.[0] ?? badge,
  providerDesc: (id: string, desc: string) => PROVIDERS_EN[id]?.[1] ?? desc,
  modelDesc: (entryId: string, modelId: string, desc: string) => MODELS_EN[`${entryId}/${modelId}`] ?? desc,
  tier: (tier: string) => TIERS_EN[tier] ?? tier,
  detectedModel: (provider: string) => `Model detected from your ${provider} account.`,
  active: '✓ ACTIVE',
  detecting: '⏳ Detecting...',
  modelCount: (n: number) => `${n} model${n === 1 ? '' : 's'}`,
  modelLabel: 'Model to use:',
  detectingModels: 'Detecting the models available to your account...',
  keyLabel: 'API Key:',
  getKey: 'Get a key →',
  keyPlaceholder: (prefix: string, provider: string) => `${prefix}... (${provider} API Key)`,
  test: 'Test',
  testOk: '✅ OK',
  testFailed: '❌ Failed',
  baseUrlLabel: 'Base URL (Optional - For Workspaces/Proxies):',
  justPrincipal: '✅ Main!',
  principalActive: '✅ Main and Active',
  makePrincipal: 'Set as Main',
  removeFromOrchestrator: 'Remove from the orchestrator',
  addToOrchestrator: 'Add to the multi-model orchestrator',
  multiplexed: '✓ Multiplexed',
  multiplex: '+ Multiplex',
  keyNote: "🔒 Your API key is stored encrypted in the OS keychain. It is never kept in plain text.",
  multiplexWithoutKey: 'Please enter an API Key for this provider before multiplexing it.',

  routingTab: 'Cloud Providers',
  routingTitle: 'Optional Cloud Providers',
  routingIntro: [
    'KELT DUZE uses Ollama (Local) by default for complete privacy. Set these optional API Keys if you want to enable the ',
    'Smart Router',
    ', which will use these models for the most complex tasks (e.g. deep debugging with Claude, or speed with Groq).',
  ],
  routingRows: {
    groq: ['Free Tier Available', 'Great for ultra-fast code generation (Llama 3 70B).'],
    anthropic: ['Premium', "The world's best reasoning for debugging complex errors (Claude 3.7 Sonnet)."],
    gemini: ['Premium / Free', 'Excellent for analysing whole projects with its 1 to 2 million token context.'],
    openrouter: ['', 'Thousands of models through a single API.'],
    openai: ['', 'GPT-4o and o1/o3-mini.'],
  },
  save: 'Save',
  saved: '✓ Saved',
  removed: '✓ Removed',
  saveFailed: '⚠️ Could not save: ',
};

export const CLOUD_TEXTS: Record<Language, CloudTexts> = { 'es-LA': esLA, 'en-US': enUS };

export function useCloudTexts(): CloudTexts {
  return CLOUD_TEXTS[useI18n().language] ?? esLA;
}
