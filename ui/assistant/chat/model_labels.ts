// The label shown after a model's name in the chat's model selector: first matching row wins.

const LABELS: [test: (name: string) => boolean, label: string][] = [
  [(n) => n.includes('o1'), '🧠 Razonamiento Complejo'], // also covers o1-mini and o1-preview
  [(n) => n.includes('gpt-4o') && !n.includes('mini'), '👁️ Multimodal Experto'],
  [(n) => n.includes('gpt-4o-mini') || n.includes('gpt-3.5'), '⚡ Rápido y Versátil'],
  [(n) => n.includes('claude-3-5-sonnet') || n.includes('claude-3.5-sonnet'), '💻 Maestro del Código'],
  [(n) => n.includes('claude-3-opus'), '📚 Análisis Profundo'],
  [(n) => n.includes('claude-3-haiku'), '⚡ Ultra Rápido'],
  [(n) => n.includes('gemini-1.5-pro') || n.includes('gemini-exp'), '🧠 Contexto Infinito (1M-2M)'],
  [(n) => n.includes('gemini-1.5-flash'), '⚡ Visión Veloz'],
  [(n) => n.includes('llama3.1') || n.includes('llama-3.1'), '🦙 Open Source Premium'],
  [(n) => n.includes('llama3') || n.includes('llama-3'), '🦙 Código Abierto Rápido'],
  [(n) => n.includes('mistral-large') || n.includes('mixtral'), '🌪️ Multi-Idioma / Lógica'],
  [(n) => n.includes('codestral'), '👨💻 Especialista Código'],
  [(n) => n.includes('qwen-coder') || n.includes('qwen2.5-coder'), '💻 Código Asombroso'],
  [(n) => n.includes('qwen'), '🐲 Oriental Potente'],
  [(n) => n.includes('embed') || n.includes('mxbai'), '🧩 Embeddings Vectoriales'], // "embed" covers nomic-embed
  [(n) => n.includes('phi'), '🔬 Micro-Modelo Eficiente'],
  [(n) => n.includes('gemma'), '💎 Ligero de Google'],
  [(n) => n.includes('deepseek'), '💻 Dev IA Local'], // covers deepseek-coder
];

export function modelLabel(model: string): string {
  const name = model.toLowerCase();
  return LABELS.find(([test]) => test(name))?.[1] ?? '🌐 Propósito General';
}
