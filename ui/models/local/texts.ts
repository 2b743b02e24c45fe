// Confirmations and alerts of the local model manager.

export function confirmDeleteModel(name: string, size: string): string {
  return `¿Eliminar "${name}"${size ? ` (${size})` : ''} de tu equipo?\n\n⚠️ Esto libera espacio en disco permanentemente.\nEl modelo tendrá que volver a descargarse si lo necesitas.`;
}

export function confirmDeleteAll(count: number, total: string): string {
  return `¿Eliminar los ${count} modelos de Ollama de tu equipo?\n\nEspacio a liberar: ~${total}\n\n⚠️ Esta acción no se puede deshacer.\nTendrás que volver a descargar los modelos si los necesitas.`;
}

export function confirmDeleteFile(name: string, size: string, path: string): string {
  return `¿Eliminar "${name}"${size ? ` (${size})` : ''} de tu equipo?\n\nRuta: ${path}\n\n⚠️ Este archivo GGUF se eliminará permanentemente del disco.`;
}

export const deleteModelFailed = (name: string, error: string) => `Error al eliminar "${name}":\n${error}`;
export const someDeletesFailed = (failures: string[]) => `Algunos modelos no se pudieron eliminar:\n${failures.join('\n')}`;
export const deleteFileFailed = (error: string) =>
  `No se pudo eliminar el archivo:\n${error}\n\nVerifica que la app tenga permisos de escritura en esa carpeta.`;
export const WEB_FILE_DELETE = 'La eliminación física de archivos GGUF solo está disponible en la aplicación de escritorio.';
export const webInstallText = (site: string) =>
  `La instalación automática solo está disponible en la aplicación de escritorio. Por favor descarga e instala Ollama manualmente desde ${site}`;

export const INSTALL_START = '🚀 Iniciando instalación de Ollama...';
export const INSTALL_DONE = '✅ ¡Ollama instalado correctamente! Ya puedes descargar modelos.';
export const installExitText = (code: number) => `❌ Error durante la instalación (código: ${code})`;
export const INSTALL_NOT_RUN = '❌ No se pudo ejecutar el instalador. Verifica tu conexión.';
export const installUnexpected = (error: string) => `❌ Error inesperado: ${error}`;

export const FOLDER_PICKER_TITLE = 'Selecciona la carpeta donde tienes tus modelos de IA';
export const FOLDER_PROMPT = 'Ingresa la ruta absoluta donde guardas tus archivos GGUF:';
