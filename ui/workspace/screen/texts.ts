// The screen's texts that the shared translation table does not hold.
import { useI18n } from '../../shell/i18n/I18nProvider';
import type { Language } from '../../shell/i18n/translations';
import type { Theme } from './themes';

const esLA = {
  later: 'Disponible en una versión posterior.',
  chatTitle: 'Chat Asistente',
  agentTitle: 'Agente IA',
  newThread: ' Nuevo',
  newThreadTitle: 'Nuevo Hilo Neural',
  historyTitle: 'Historial Neural',
  homeTitle: 'Inicio / Código',
  ceoDashboardTitle: 'Dashboard CEO',
  docsTitle: 'Documentación Oficial',
  backTitle: 'Volver a Categorías',
  modesLabel: 'Modos',
  hidePanel: 'Ocultar panel',
  showTerminal: 'Mostrar Terminal',
  themeHelp: 'Cambiar el tema de la plataforma',
  themeLabel: 'Tema',
  run: '▶ Run',
  closePreview: '✕ Cerrar',
  addressLabel: 'Dirección de la vista previa',
  modelLabel: 'Modelo',
  scanTitle: 'Buscar y conectar modelos locales (Ollama, etc.)',
  analyticsTitle: 'Ver Analytics del Agente',
  settingsTitle: 'Configuración',
  logoutTitle: 'Cerrar sesión',
  closePanel: 'Cerrar panel',
  bottomTabsLabel: 'Panel inferior',
  vimTitle: 'Alternar Vim Keybindings',
  langTitle: 'Cambiar lenguaje',
  editBoxTitle: '⚡ EDITAR SELECCIÓN (Cmd + K)',
  editBoxClose: 'Esc para cerrar',
  editBoxLines: '{n} líneas',
  editBoxWholeFile: 'Todo el archivo',
  editBoxPlaceholder: 'Instrucción de edición (ej. añade try-catch o tipa la función)...',
  editBoxSend: 'Enviar',
  editBoxWorking: 'Escribiendo cambios semánticos en tiempo real...',
  editBoxError: 'Error al generar cambios: ',
  attached: '📎 Selección de {fileName} adjuntada.',
  scanShort: 'Escanear',
  scanning: 'Buscando...',
  menu: 'Menú',
  ceoCenter: 'CEO Center',
  close: 'Cerrar',
  loadingEditor: 'Cargando editor…',
  resizeBottom: 'Cambiar la altura del panel inferior',
  resizeSidebar: 'Cambiar el ancho de la barra lateral',
  ollamaStatus: 'Ollama local: {status}',
  laterMcp: 'MCP Store',
  laterAnalytics: 'Analytics del Agente',
  laterSettings: 'Configuración',
  bottomNavLabel: 'Navegación',
};

type Texts = typeof esLA;

const enUS: Texts = {
  later: 'Coming in a later version.',
  chatTitle: 'Assistant Chat',
  agentTitle: 'AI Agent',
  newThread: ' New',
  newThreadTitle: 'New Neural Thread',
  historyTitle: 'Neural History',
  homeTitle: 'Home / Code',
  ceoDashboardTitle: 'CEO Dashboard',
  docsTitle: 'Official Documentation',
  backTitle: 'Back to Categories',
  modesLabel: 'Modes',
  hidePanel: 'Hide panel',
  showTerminal: 'Show Terminal',
  themeHelp: 'Change the platform theme',
  themeLabel: 'Theme',
  run: '▶ Run',
  closePreview: '✕ Close',
  addressLabel: 'Preview address',
  modelLabel: 'Model',
  scanTitle: 'Find and connect local models (Ollama, etc.)',
  analyticsTitle: 'View Agent Analytics',
  settingsTitle: 'Settings',
  logoutTitle: 'Log out',
  closePanel: 'Close panel',
  bottomTabsLabel: 'Bottom panel',
  vimTitle: 'Toggle Vim Keybindings',
  langTitle: 'Change language',
  editBoxTitle: '⚡ EDIT SELECTION (Cmd + K)',
  editBoxClose: 'Esc to close',
  editBoxLines: '{n} lines',
  editBoxWholeFile: 'Whole file',
  editBoxPlaceholder: 'Edit instruction (e.g. add try-catch or type the function)...',
  editBoxSend: 'Send',
  editBoxWorking: 'Writing the changes live...',
  editBoxError: 'Could not generate the changes: ',
  attached: '📎 Selection from {fileName} attached.',
  scanShort: 'Scan',
  scanning: 'Searching...',
  menu: 'Menu',
  ceoCenter: 'CEO Center',
  close: 'Close',
  loadingEditor: 'Loading editor…',
  resizeBottom: 'Resize the bottom panel',
  resizeSidebar: 'Resize the sidebar',
  ollamaStatus: 'Local Ollama: {status}',
  laterMcp: 'MCP Store',
  laterAnalytics: 'Agent Analytics',
  laterSettings: 'Settings',
  bottomNavLabel: 'Navigation',
};

const TEXTS: Record<Language, Texts> = { 'es-LA': esLA, 'en-US': enUS };

export const THEME_NAMES: Record<Language, Record<Theme, string>> = {
  'es-LA': { dark: '🌙 Oscuro Neo', light: '☀️ Luz Claro', cyberpunk: '⚡️ Cyberpunk', ocean: '🌊 Océano Profundo' },
  'en-US': { dark: '🌙 Neo Dark', light: '☀️ Clear Light', cyberpunk: '⚡️ Cyberpunk', ocean: '🌊 Deep Ocean' },
};

export function textsFor(language: Language): Texts {
  return TEXTS[language] ?? esLA;
}

export function useTexts(): Texts {
  return textsFor(useI18n().language);
}

/** "{name}" placeholders filled in. */
export function fill(text: string, values: Record<string, string>): string {
  return text.replace(/\{(\w+)\}/g, (whole, name: string) => values[name] ?? whole);
}
