// The built-in catalogue's Spanish texts in English, keyed by the Spanish text itself, so a remote
// catalogue that sends the same texts reads in English too and any other text is shown as sent.

export const DESCS_EN: Readonly<Record<string, string>> = {
  'Modelo de razonamiento ultraligero de DeepSeek. Piensa antes de responder.': "DeepSeek's ultralight reasoning model. Thinks before it answers.",
  'El rey del código actual para hardware modesto. Rápido y preciso.': "Today's king of code on modest hardware. Fast and accurate.",
  'Llama 3.2 en tamaño mediano. Multilingüe, ágil y versátil.': 'Mid-sized Llama 3.2. Multilingual, nimble and versatile.',
  'Modelo super eficiente de Google optimizado para laptops y hardware modesto.': 'Highly efficient Google model tuned for laptops and modest hardware.',
  'Microsoft Phi-4 en versión mini, con razonamiento avanzado y bajo consumo.': 'Microsoft Phi-4 in a mini version, with advanced reasoning and low resource use.',
  'Razonamiento analítico espectacular. Versión destilada de Llama 3.1.': 'Outstanding analytical reasoning. Distilled from Llama 3.1.',
  'Modelo general insignia de Alibaba. Excelente en redacción y lógica.': "Alibaba's flagship general model. Excellent at writing and logic.",
  'El mejor modelo de programación local en su tamaño. Supera a modelos de 70B.': 'The best local coding model of its size. Beats 70B models.',
  'Modelo multimodal estrella de Google para estaciones de trabajo. Razonamiento premium.': "Google's star multimodal model for workstations. Premium reasoning.",
  'Flagship de Microsoft. Razonamiento científico y lógico avanzado.': "Microsoft's flagship. Advanced scientific and logical reasoning.",
  'Embeddings para búsqueda semántica de código e indexación RAG.': 'Embeddings for semantic code search and RAG indexing.',
  'Embeddings de alta fidelidad para RAG. Superior a la media.': 'High-fidelity embeddings for RAG. Above average.',
  'Modelo Vision. Analiza imágenes de pantalla y diagramas de UI.': 'Vision model. Analyses screenshots and UI diagrams.',
};

export const BADGES_EN: Readonly<Record<string, string>> = {
  '⚡ Rápido': '⚡ Fast',
  '🌎 Multilingüe': '🌎 Multilingual',
  '🔥 Potente': '🔥 Powerful',
  '👁️ Visión': '👁️ Vision',
  '🛠️ Código': '🛠️ Code',
  '🧠 Razonamiento': '🧠 Reasoning',
};

const MONTHS_EN: Readonly<Record<string, string>> = { Ene: 'Jan', Abr: 'Apr', Ago: 'Aug', Dic: 'Dec' };

/** "Ene 2025" as "Jan 2025"; months spelt the same in both languages are kept. */
export function cutoffEn(cutoff: string): string {
  const [month, ...rest] = cutoff.split(' ');
  return MONTHS_EN[month] ? [MONTHS_EN[month], ...rest].join(' ') : cutoff;
}
