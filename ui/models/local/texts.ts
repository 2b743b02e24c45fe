// The local model manager's texts in both interface languages: the screen's labels and the
// manager's confirmations, alerts and install log. Model names and the catalogue's entries are data.
import { useI18n } from '../../shell/i18n/I18nProvider';
import type { Language } from '../../shell/i18n/translations';
import { BADGES_EN, cutoffEn, DESCS_EN } from './catalogue_en';

const sized = (name: string, size: string) => `"${name}"${size ? ` (${size})` : ''}`;

const esLA = {
  title: '🧠 Proveedores de IA',
  scanning: 'Escaneando...',
  scan: '📡 Escanear Motores',
  lastScan: 'Último scan: ',
  status: { idle: 'DESCONECTADO', scanning: 'ESCANEANDO...', online: 'CONECTADO', offline: 'DESCONECTADO' } as Record<string, string>,

  enginesIntro: 'Configura tu motor de IA. Locales son 100% privados. Los de nube requieren una API key.',
  enginesLocal: 'Locales (sin internet, 100% privado)',
  active: 'ACTIVO',
  detected: 'DETECTADO',
  engineDesc: { ollama: 'Motor de modelos locales', lmstudio: 'Interfaz visual para modelos GGUF', gpt4all: 'Modelos sin conexión a internet' },
  loadedCount: (n: number) => `✓ ${n} modelo(s) cargado(s)`,

  folderTitle: 'Carpeta de Modelos',
  folderKept: 'Se persiste entre sesiones',
  openOllamaFolder: 'Abrir carpeta de Ollama en Finder/Explorer',
  myModels: '📦 Mis modelos:',
  openCustomFolder: 'Abrir carpeta personalizada en Finder/Explorer',
  clearFolder: 'Limpiar ruta personalizada',
  noCustomFolder: 'Sin carpeta personalizada',
  chooseFolderHint: 'Seleccionar carpeta donde tienes tus modelos GGUF u otros',
  chooseFolder: '📂 Seleccionar carpeta',
  folderScanned: '✓ El escáner incluye esta carpeta al buscar modelos .gguf',

  installedTitle: 'Modelos Detectados en tu Equipo',
  foundCount: (n: number) => `${n} encontrado${n === 1 ? '' : 's'}`,
  updateAllHint: 'Comprobar y descargar actualizaciones para todos los modelos instalados de Ollama',
  updatingAll: '⏳ Actualizando...',
  updateAll: '🔄 Actualizar Modelos',
  ggufGroup: '📦 Archivos GGUF en disco',
  deleteAll: '🗑️ Eliminar todos',
  use: '▶ Usar',
  principal: '✓ Principal',
  activeUse: '✓ Activo',
  removeFromOrchestrator: 'Quitar del orquestador',
  addToOrchestrator: 'Agregar al orquestador multi-modelo',
  multiplexed: '✓ Multiplexado',
  multiplex: '+ Multiplexar',
  weight: 'PESO',
  params: 'PARAMS',
  quant: 'QUANT',
  date: 'FECHA',
  openOllamaModels: 'Abrir carpeta de modelos Ollama en Finder/Explorer',
  deleteModelHint: (name: string, size: string) => `Eliminar ${name} de tu equipo (${size})`,
  uninstall: 'Desinstalar modelo del disco',
  openLmStudioFolder: 'Abrir carpeta de LM Studio en Finder/Explorer',
  deleteFromDisk: '🗑️ Eliminar del disco',

  catalogueTitle: 'Modelos Locales Gratuitos',
  catalogueHeading: '⬇️ Modelos Locales Gratuitos (1-Click Install)',
  catalogueIntro: 'Descarga y ejecuta modelos open-source al 100% en tu máquina. ',
  ollamaDetected: ' ✅ Ollama detectado.',
  needsOllama: ' Requiere Ollama 👆.',
  diagnosis: '💻 Diagnóstico del Sistema:',
  cores: (n: number) => `${n} núcleos`,
  recommendationLabel: 'Recomendación: ',
  power: { max: 'Potencia Máxima 🚀', medium: 'Potencia Media 💪' } as Record<string, string>,
  powerModest: 'Potencia Modesta ⚡',
  recommendations: { max: 'Todos los modelos (incluyendo Pesados)', medium: 'Modelos Mini y Medianos (hasta 9GB)' } as Record<string, string>,
  recommendationMini: 'Modelos Mini (hasta 3GB)',
  sections: {
    mini: '⚡ Mini — Hasta 3GB (ligeros y rápidos)',
    medium: '💪 Medianos — 3-9GB (trabajo real)',
    special: '🧩 Especiales — Embeddings & Multimodal',
  } as Record<string, string>,
  ram: 'RAM',
  cutoff: 'DATOS',
  marks: { '⚠️ Puede ir lento': '⚠️ Puede ir lento', '✨ Recomendado': '✨ Recomendado' } as Record<string, string>,
  installedAs: 'Instalado: ',
  download: '⬇ Descargar',
  // The catalogue's own texts are Spanish; these give them in the screen's language.
  entryDesc: (desc: string) => desc,
  entryBadge: (badge: string) => badge,
  entryCutoff: (cutoff: string) => cutoff,
  /** A pull's progress line: the manager's own states in this language, Ollama's as it sends them. */
  pullStatus: (status: string) => status,

  installingOllama: 'Instalando Ollama...',
  ollamaMissing: 'Ollama no detectado',
  installWait: 'Por favor espera, esto puede tomar 1-2 minutos según tu conexión.',
  installPitch: 'Ollama es el motor local que ejecuta las IAs. Instálalo con 1 clic para empezar.',
  installAuto: '⚡ Instalar Ollama automáticamente',
  unknownDate: 'Desconocida',
  dateLocale: 'es-ES',

  confirmDeleteModel: (name: string, size: string) =>
    `¿Eliminar ${sized(name, size)} de tu equipo?\n\n⚠️ Esto libera espacio en disco permanentemente.\nEl modelo tendrá que volver a descargarse si lo necesitas.`,
  confirmDeleteAll: (count: number, total: string) =>
    `¿Eliminar los ${count} modelos de Ollama de tu equipo?\n\nEspacio a liberar: ~${total}\n\n⚠️ Esta acción no se puede deshacer.\nTendrás que volver a descargar los modelos si los necesitas.`,
  confirmDeleteFile: (name: string, size: string, path: string) =>
    `¿Eliminar ${sized(name, size)} de tu equipo?\n\nRuta: ${path}\n\n⚠️ Este archivo GGUF se eliminará permanentemente del disco.`,
  deleteModelFailed: (name: string, error: string) => `Error al eliminar "${name}":\n${error}`,
  someDeletesFailed: (failures: string[]) => `Algunos modelos no se pudieron eliminar:\n${failures.join('\n')}`,
  deleteFileFailed: (error: string) =>
    `No se pudo eliminar el archivo:\n${error}\n\nVerifica que la app tenga permisos de escritura en esa carpeta.`,
  webFileDelete: 'La eliminación física de archivos GGUF solo está disponible en la aplicación de escritorio.',
  webInstall: (site: string) =>
    `La instalación automática solo está disponible en la aplicación de escritorio. Por favor descarga e instala Ollama manualmente desde ${site}`,
  installStart: '🚀 Iniciando instalación de Ollama...',
  installDone: '✅ ¡Ollama instalado correctamente! Ya puedes descargar modelos.',
  installExit: (code: number) => `❌ Error durante la instalación (código: ${code})`,
  installNotRun: '❌ No se pudo ejecutar el instalador. Verifica tu conexión.',
  installUnexpected: (error: string) => `❌ Error inesperado: ${error}`,
  folderPickerTitle: 'Selecciona la carpeta donde tienes tus modelos de IA',
  folderPrompt: 'Ingresa la ruta absoluta donde guardas tus archivos GGUF:',
};

export type LocalTexts = typeof esLA;

// The manager's own pull states, as it stores them, in English.
const PULL_STATUS_EN: Record<string, string> = {
  'Iniciando...': 'Starting...',
  'Descargando...': 'Downloading...',
  'Completado ✅': 'Completed ✅',
  'Error de descarga': 'Download failed',
  'Fallo ejecución': 'Could not run',
  'Error de conexión': 'Connection error',
};

const enUS: LocalTexts = {
  title: '🧠 AI Providers',
  scanning: 'Scanning...',
  scan: '📡 Scan Engines',
  lastScan: 'Last scan: ',
  status: { idle: 'DISCONNECTED', scanning: 'SCANNING...', online: 'CONNECTED', offline: 'DISCONNECTED' },

  enginesIntro: 'Set up your AI engine. Local engines are 100% private. Cloud ones need an API key.',
  enginesLocal: 'Local (offline, 100% private)',
  active: 'ACTIVE',
  detected: 'DETECTED',
  engineDesc: { ollama: 'Local model engine', lmstudio: 'Desktop app for GGUF models', gpt4all: 'Models that run offline' },
  loadedCount: (n: number) => `✓ ${n} model${n === 1 ? '' : 's'} loaded`,

  folderTitle: 'Models Folder',
  folderKept: 'Kept between sessions',
  openOllamaFolder: 'Open the Ollama folder in the file manager',
  myModels: '📦 My models:',
  openCustomFolder: 'Open your folder in the file manager',
  clearFolder: 'Clear your folder',
  noCustomFolder: 'No folder of your own',
  chooseFolderHint: 'Choose the folder that holds your GGUF or other models',
  chooseFolder: '📂 Choose folder',
  folderScanned: '✓ The scan includes this folder when looking for .gguf models',

  installedTitle: 'Models Found on This Computer',
  foundCount: (n: number) => `${n} found`,
  updateAllHint: 'Check for and download updates of every installed Ollama model',
  updatingAll: '⏳ Updating...',
  updateAll: '🔄 Update Models',
  ggufGroup: '📦 GGUF files on disk',
  deleteAll: '🗑️ Delete all',
  use: '▶ Use',
  principal: '✓ Main',
  activeUse: '✓ Active',
  removeFromOrchestrator: 'Remove from the orchestrator',
  addToOrchestrator: 'Add to the multi-model orchestrator',
  multiplexed: '✓ Multiplexed',
  multiplex: '+ Multiplex',
  weight: 'SIZE',
  params: 'PARAMS',
  quant: 'QUANT',
  date: 'DATE',
  openOllamaModels: 'Open the Ollama models folder in the file manager',
  deleteModelHint: (name: string, size: string) => `Delete ${name} from this computer (${size})`,
  uninstall: 'Uninstall the model from disk',
  openLmStudioFolder: 'Open the LM Studio folder in the file manager',
  deleteFromDisk: '🗑️ Delete from disk',

  catalogueTitle: 'Free Local Models',
  catalogueHeading: '⬇️ Free Local Models (1-Click Install)',
  catalogueIntro: 'Download and run open-source models entirely on your machine. ',
  ollamaDetected: ' ✅ Ollama detected.',
  needsOllama: ' Needs Ollama 👆.',
  diagnosis: '💻 System Check:',
  cores: (n: number) => `${n} core${n === 1 ? '' : 's'}`,
  recommendationLabel: 'Recommended: ',
  power: { max: 'Maximum Power 🚀', medium: 'Medium Power 💪' },
  powerModest: 'Modest Power ⚡',
  recommendations: { max: 'Every model (including the heavy ones)', medium: 'Mini and Medium models (up to 9GB)' },
  recommendationMini: 'Mini models (up to 3GB)',
  sections: {
    mini: '⚡ Mini — Up to 3GB (light and fast)',
    medium: '💪 Medium — 3-9GB (real work)',
    special: '🧩 Special — Embeddings & Multimodal',
  },
  ram: 'RAM',
  cutoff: 'CUTOFF',
  marks: { '⚠️ Puede ir lento': '⚠️ May run slowly', '✨ Recomendado': '✨ Recommended' },
  installedAs: 'Installed: ',
  download: '⬇ Download',
  entryDesc: (desc: string) => DESCS_EN[desc] ?? desc,
  entryBadge: (badge: string) => BADGES_EN[badge] ?? badge,
  entryCutoff: cutoffEn,
  pullStatus: (status: string) => PULL_STATUS_EN[status] ?? status,

  installingOllama: 'Installing Ollama...',
  ollamaMissing: 'Ollama not found',
  installWait: 'Please wait, this can take 1-2 minutes depending on your connection.',
  installPitch: 'Ollama is the local engine that runs the models. Install it in one click to get started.',
  installAuto: '⚡ Install Ollama automatically',
  unknownDate: 'Unknown',
  dateLocale: 'en-US',

  confirmDeleteModel: (name: string, size: string) =>
    `Delete ${sized(name, size)} from this computer?\n\n⚠️ This frees the disk space for good.\nThe model will have to be downloaded again if you need it.`,
  confirmDeleteAll: (count: number, total: string) =>
    `Delete all ${count} Ollama models from this computer?\n\nSpace to free: ~${total}\n\n⚠️ This cannot be undone.\nYou will have to download the models again if you need them.`,
  confirmDeleteFile: (name: string, size: string, path: string) =>
    `Delete ${sized(name, size)} from this computer?\n\nPath: ${path}\n\n⚠️ This GGUF file will be deleted from disk for good.`,
  deleteModelFailed: (name: string, error: string) => `Could not delete "${name}":\n${error}`,
  someDeletesFailed: (failures: string[]) => `Some models could not be deleted:\n${failures.join('\n')}`,
  deleteFileFailed: (error: string) =>
    `Could not delete the file:\n${error}\n\nCheck that the app may write to that folder.`,
  webFileDelete: 'Deleting GGUF files from disk is only available in the desktop app.',
  webInstall: (site: string) =>
    `Automatic installation is only available in the desktop app. Please download and install Ollama yourself from ${site}`,
  installStart: '🚀 Starting the Ollama installation...',
  installDone: '✅ Ollama installed! You can now download models.',
  installExit: (code: number) => `❌ The installation failed (exit code: ${code})`,
  installNotRun: '❌ The installer could not run. Check your connection.',
  installUnexpected: (error: string) => `❌ Unexpected error: ${error}`,
  folderPickerTitle: 'Choose the folder that holds your AI models',
  folderPrompt: 'Enter the absolute path where you keep your GGUF files:',
};

export const LOCAL_TEXTS: Record<Language, LocalTexts> = { 'es-LA': esLA, 'en-US': enUS };

export function useLocalTexts(): LocalTexts {
  return LOCAL_TEXTS[useI18n().language] ?? esLA;
}
