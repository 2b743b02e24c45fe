// The war room's texts that the shared translation table does not hold.
import { useI18n } from '../../shell/i18n/I18nProvider';
import type { Language } from '../../shell/i18n/translations';

const esLA = {
  launchHelp: 'Inicia la ejecución autónoma de todos los agentes seleccionados.',
  running: 'Procesando Enjambre...',
  idle: 'Esperando órdenes',
  active: 'Activo',
  consoleEmpty: 'Terminal del enjambre...',
  codeBanner: '✨ Se generó código durante la sesión.',
  copyCode: 'Copiar Código al Editor',
  rosterLabel: 'Especialistas disponibles',
  objectiveLabel: 'Objetivo del equipo',
  consoleLabel: 'Registro del enjambre',
  fileNameTitle: 'No hay un archivo abierto: ¿en qué archivo del proyecto va el código?',
  fileNameLabel: 'Nombre del archivo',
  fileNameHelp: 'Se crea vacío en la carpeta del proyecto y el código queda en revisión (✅ Aceptar / ❌ Rechazar).',
  fileNameOk: 'Revisar en el editor',
  cancel: 'Cancelar',
  nameEmpty: 'Escribe un nombre de archivo.',
  nameOutside: 'El archivo debe quedar dentro del proyecto (sin ".." ni rutas absolutas).',
  noProject: 'Abre un proyecto para copiar el código a un archivo.',
  offerFailed: 'No se pudo preparar la revisión: {error}',
};

type SwarmTexts = typeof esLA;

const enUS: SwarmTexts = {
  launchHelp: 'Starts the autonomous run of every selected agent.',
  running: 'Processing Swarm...',
  idle: 'Awaiting orders',
  active: 'Active',
  consoleEmpty: 'Swarm terminal...',
  codeBanner: '✨ Code was generated during the session.',
  copyCode: 'Copy Code to Editor',
  rosterLabel: 'Available specialists',
  objectiveLabel: 'Team objective',
  consoleLabel: 'Swarm log',
  fileNameTitle: 'No file is open: which project file should the code go into?',
  fileNameLabel: 'File name',
  fileNameHelp: 'It is created empty in the project folder and the code waits for review (✅ Accept / ❌ Reject).',
  fileNameOk: 'Review in the editor',
  cancel: 'Cancel',
  nameEmpty: 'Type a file name.',
  nameOutside: 'The file must stay inside the project (no ".." or absolute paths).',
  noProject: 'Open a project to copy the code into a file.',
  offerFailed: 'The review could not be prepared: {error}',
};

export const SWARM_TEXTS: Record<Language, SwarmTexts> = { 'es-LA': esLA, 'en-US': enUS };

export function useSwarmTexts(): SwarmTexts {
  return SWARM_TEXTS[useI18n().language];
}
