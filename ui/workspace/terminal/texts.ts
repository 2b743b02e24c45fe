import type { Language } from '../../shell/i18n/translations';
import type { TerminalNote } from './lines';

export interface TerminalTexts {
  notes: Record<TerminalNote, string>;
  running: string;
  placeholder: string;
  inputLabel: string;
  models: string;
  modelsHelp: string;
  runApp: string;
  runAppHelp: (command: string) => string;
  ollama: string;
  ollamaHelp: string;
  kill: string;
  killTitle: string;
  clear: string;
  clearTitle: string;
  hiddenLines: (count: number) => string;
  moreChars: (count: number) => string;
}

export const TERMINAL_TEXTS: Record<Language, TerminalTexts> = {
  'es-LA': {
    notes: {
      welcome: 'Bienvenido a la terminal integrada de KELT DUZE.',
      tryIt: 'Escribe "ollama run llama3" para probar.',
      finished: '\n[Proceso terminado]\n',
      killed: '\n[Proceso terminado por el usuario]\n',
    },
    running: '❯ Ejecutando...',
    placeholder: 'Escribe un comando... (↑↓ para historial)',
    inputLabel: 'Comando',
    models: '🦙 Modelos',
    modelsHelp:
      'Lista los modelos IA instalados localmente. Útil para ver qué inteligencias tienes disponibles sin conexión.',
    runApp: '🚀 Run App',
    runAppHelp: (command) => `Ejecuta automáticamente tu proyecto. Comando: ${command}`,
    ollama: '▶ Ollama',
    ollamaHelp: 'Inicia el servidor local de Ollama en background si no está corriendo.',
    kill: '⏹ Kill',
    killTitle: 'Terminar proceso actual',
    clear: '🗑️ Clear',
    clearTitle: 'Limpiar pantalla',
    hiddenLines: (n) => `… ${n} líneas anteriores ocultas`,
    moreChars: (n) => ` … (${n} caracteres más)`,
  },
  'en-US': {
    notes: {
      welcome: 'Welcome to the KELT DUZE integrated terminal.',
      tryIt: 'Type "ollama run llama3" to try it.',
      finished: '\n[Process finished]\n',
      killed: '\n[Process terminated by the user]\n',
    },
    running: '❯ Running...',
    placeholder: 'Type a command... (↑↓ for history)',
    inputLabel: 'Command',
    models: '🦙 Models',
    modelsHelp: 'Lists the AI models installed locally. Useful to see which intelligences you have available offline.',
    runApp: '🚀 Run App',
    runAppHelp: (command) => `Runs your project automatically. Command: ${command}`,
    ollama: '▶ Ollama',
    ollamaHelp: 'Starts the local Ollama server in the background if it is not running.',
    kill: '⏹ Kill',
    killTitle: 'Stop the current process',
    clear: '🗑️ Clear',
    clearTitle: 'Clear screen',
    hiddenLines: (n) => `… ${n} earlier lines hidden`,
    moreChars: (n) => ` … (${n} more characters)`,
  },
};

/** The texts the session writes into its lines; the screen shows notes in the current language. */
export const SESSION_TEXTS = TERMINAL_TEXTS['es-LA'];
