// The chat's message after a project is opened: a large workspace lists the projects it holds,
// a small one offers to read its structure.
import type { ProjectOpenedInfo } from '../../workspace/session/session_api';

const LARGE_FILE_COUNT = 100;
const MANY_LANGUAGES = 4;
const FOLDERS_SHOWN = 6;

export function projectOpenedText(info: Pick<ProjectOpenedInfo, 'name' | 'summary' | 'topFolders'>): string {
  const count = typeof info.summary?.total_files === 'number' ? info.summary.total_files : 0;
  const languageList = Array.isArray(info.summary?.languages) ? info.summary.languages : [];
  const languages = languageList.length ? languageList.join(', ') : 'varios lenguajes';
  if (count <= LARGE_FILE_COUNT && languageList.length <= MANY_LANGUAGES) {
    return `📁 Abriste **${info.name}** — ${count} archivos, ${languages}.\n\n¿Qué quieres hacer? ¿Leo la estructura para ver de qué trata el proyecto?`;
  }
  let text = `📂 Cargaste **${info.name}** — workspace con **${count} archivos** en ${languages}.`;
  if (info.topFolders.length) {
    const more = info.topFolders.length > FOLDERS_SHOWN ? ' (y más)' : '';
    text += `\nProyectos detectados: **${info.topFolders.slice(0, FOLDERS_SHOWN).join('**, **')}**${more}.`;
  }
  return `${text}\n\n¿En cuál proyecto quieres enfocarte hoy?`;
}
