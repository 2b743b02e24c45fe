// What the agent writes into the chat and hands back to the model, word for word.

export const progressTexts = {
  read_file: (fileName: string) => `📖 Leyendo archivo: ${fileName}`,
  write_file: (fileName: string) => `✍️ Escribiendo archivo: ${fileName}`,
  list_directory: (folderName: string) => `📂 Explorando carpeta: ${folderName}`,
  search_in_project: (query: string) => `🔍 Buscando "${query}" en el proyecto...`,
  replace_in_file: (fileName: string) => `⚡ Proponiendo cambios en: ${fileName}`,
  run_command: (command: string) => `💻 Ejecutando comando de terminal: ${command}`,
  invoke_subagent: (role: string) => `🧑💻 Delegando tarea a Sub-agente: ${role}...`,
};

export const resultTexts = {
  fileSaved: (path: string) => `Archivo guardado en ${path}`,
  fileCut: (shown: number, total: number) =>
    `[... archivo recortado: se muestran los primeros ${shown} de ${total} caracteres. Usa search_in_project para encontrar la parte que necesitas.]`,
  reviewProposed: (path: string) =>
    `Propuesta de reemplazo generada en ${path}. Pendiente de revisión del usuario. Tu trabajo en este archivo ha terminado, espera a que el usuario apruebe.`,
  commandOutput: (output: string) => `Salida del comando:\n${output}`,
  commandDeclined: (command: string) =>
    `El usuario no aprobó la ejecución del comando "${command}". No se ejecutó; no lo repitas sin pedirlo y propone otra forma de continuar.`,
  outsideDeclined: (path: string) =>
    `Acceso denegado: ${path} está fuera de la carpeta del proyecto y el usuario no lo aprobó. No se leyó ni se escribió nada.`,
  subagentDone: (role: string, answer: string) => `El sub-agente ${role} completó la tarea. Su respuesta es:\n\n${answer}`,
  subagentSilent: 'El agente terminó su trabajo silenciosamente.',
  subagentFailed: (message: string) => `Error contactando al sub-agente: ${message}`,
  toolFailed: (error: string) => `Error: ${error}`,
};

export const SWARM_ENGINE_FAILED = 'Error en Swarm Engine';

export const chatTexts = {
  toolFailed: (tool: string, error: string) => `❌ Error en ${tool}: ${error}`,
  connectionError: (message: string) => `⚠️ Error de conexión: ${message || 'Error desconocido'}`,
  noAnswer: 'La IA no generó ninguna respuesta.',
  contextFitted: (window: number, shortened: number, dropped: number) =>
    `✂️ Conversación ajustada al contexto del modelo (${window} tokens): ${shortened} resultados de herramientas acortados, ${dropped} mensajes antiguos omitidos.`,
};
