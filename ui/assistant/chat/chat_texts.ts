// The chat's own texts: the opening placeholder, the two greetings, the bubbles' labels and the
// approval questions.

export const CONNECTING_MARK = 'conectándome';

export const INITIAL_TEXT =
  '👋 ¡Hola! Te doy la bienvenida a **KELT AI**, tu asistente inteligente de élite para todo propósito.\n\n' +
  'Estoy conectándome a tus motores de inteligencia artificial...';

const ABILITIES = [
  'Estoy preparado para asistirte en cualquier tarea:',
  '- 💻 **Desarrollo y Programación**: Crear software, refactorizar, depurar código y optimizar algoritmos.',
  '- 📊 **Análisis y Estrategia**: Estudiar datos, redactar informes financieros, planificar startups y marketing.',
  '- ✍️ **Redacción Creativa e Idiomas**: Escribir artículos, ensayos, guiones y realizar traducciones profesionales.',
  '- 🧠 **Arquitectura y Sistemas**: Diseñar bases de datos, diagramar APIs e infraestructuras escalables.',
  '- ⚙️ **Productividad Diaria**: Organizar ideas, resumir textos largos y responder consultas generales de conocimiento.',
].join('\n');

function fullGreeting(readyLine: string, model: string): string {
  return [
    '👋 ¡Hola! Te doy la bienvenida a **KELT AI**, la plataforma de inteligencia artificial multipropósito definitiva.',
    `${readyLine}\n- **Modelo activo**: \`${model}\``,
    ABILITIES,
    '¿En qué gran proyecto u objetivo trabajaremos hoy?',
  ].join('\n\n');
}

/** A: the model was corrected to one the local Ollama serves. B: the provider answered. */
export type Greeting = { kind: 'A'; model: string } | { kind: 'B'; name: string; model: string };

export function greetingText(greeting: Greeting): string {
  return greeting.kind === 'A'
    ? fullGreeting('✅ **¡Listo para usar!** Detectado **Ollama** corriendo localmente.', greeting.model)
    : fullGreeting(`✅ **¡Listo para usar!** Conectado con **${greeting.name}**.`, greeting.model);
}

export function shortGreetingText(greeting: Greeting): string {
  return greeting.kind === 'A'
    ? `✅ ¡Detectado! Ollama corriendo. Modelo activo: **${greeting.model}**`
    : `✅ ¡Conectado! ${greeting.name} está corriendo.`;
}

export const chatTexts = {
  sidebarTitle: 'Agente IA',
  pageTitle: 'Chat Asistente',
  toolRunning: '🛠️ Ejecutando herramienta:',
  swarmAnswer: (model: string) => `⚡ Swarm: Respondido por ${model}`,
  reasoning: (n: number) => `🧠 Razonamiento (${n} caracteres)`,
  showReasoning: 'Mostrar ▼',
  hideReasoning: 'Ocultar ▲',
  thinking: 'Procesando en la matriz...',
  htmlCard: 'Código HTML',
  showHtml: '👁️ Ver en Pantalla',
  placeholder: 'Instruye a la IA (Escribe @ para adjunto, arrastra una imagen)...',
  send: 'Enviar',
  stop: 'Detener',
  stopTitle: 'Detener la respuesta en curso',
  ollamaLabel: 'Ollama Local',
  modelChoice: 'Modelo',
  swarmOption: '✨ Swarm (Auto)',
  chatModelsGroup: '💬 Modelos de Chat',
  embeddingsGroup: '🔍 Embeddings (no chat)',
  scan: 'Escanear modelo',
  scanning: 'Escaneando...',
  scanTitle: 'Buscar y conectar modelos locales (Ollama, LM Studio, etc.)',
  web: (on: boolean) => `🌐 ${on ? 'Web ON' : 'Web OFF'}`,
  memory: (on: boolean) => `🧠 ${on ? 'Memoria ON' : 'Memoria OFF'}`,
  supreme: (on: boolean) => `⚡ ${on ? 'Modo Supremo ON' : 'Modo Supremo OFF'}`,
  contextBadge: (badge: string) => `📎 Contexto: ${badge}`,
  clearContext: 'Quitar el contexto',
  removeFile: (name: string) => `Quitar ${name}`,
  mentionList: 'Archivos del proyecto',
  removeImage: 'Quitar la imagen',
  dropImage: 'Suelta la imagen para adjuntarla',
  voiceTitle: 'Dictar instrucción (Voz)',
  noVoice: 'El reconocimiento de voz no es soportado por este navegador.',
  newChat: 'Nuevo',
  newChatTitle: 'Nuevo Hilo Neural',
  historyTitle: 'Historial Neural',
  timeline: 'Timeline Neural',
  noThreads: 'No hay hilos activos.',
  archive: 'Archivar',
  archiveQuestion: '¿Archivar este Hilo Neural?',
  renamePrompt: 'Renombrar Hilo Neural:',
  shellQuestion: '¿Ejecutar este comando en la terminal?',
  shellFolder: 'Carpeta:',
  shellRun: 'Ejecutar',
  outsideQuestion: (tool: string) => `La herramienta ${tool} quiere acceder a una ruta fuera del proyecto abierto:`,
  outsideAllow: 'Permitir',
  decline: 'Cancelar',
  mcpQuestion: (tool: string, server: string) => `El agente quiere usar la herramienta ${tool} del servidor MCP ${server} con estos argumentos:`,
  mcpRun: 'Ejecutar herramienta',
  mcpAlwaysAllow: 'Permitir siempre esta herramienta',
  alwaysAllow: 'Permitir siempre',
  alwaysAllowLabel: 'Permitir siempre los comandos que empiecen por:',
  alwaysAsks: 'Este comando siempre pide confirmación.',
  projectRules: 'Reglas de este proyecto:',
  removeRule: (rule: string) => `Quitar la regla ${rule}`,
  ruleAllowed: (command: string) => `✅ Ejecutado sin preguntar por una regla del proyecto: \`${command}\``,
};

export const AVATARS: Record<string, string> = { ai: '🧠', tool: '⚙️', user: '👤' };
