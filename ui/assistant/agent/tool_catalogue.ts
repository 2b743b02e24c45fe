// The built-in tools the model may call, and which tools a request is offered.
import type { ToolDefinition } from '../providers/types';
import type { AgentRequest, Intent } from './types';

export const BUILT_IN_TOOL_NAMES = [
  'read_file',
  'write_file',
  'list_directory',
  'search_in_project',
  'replace_in_file',
  'run_command',
  'invoke_subagent',
] as const;

export type BuiltInToolName = (typeof BUILT_IN_TOOL_NAMES)[number];

function tool(name: BuiltInToolName, description: string, params: Record<string, string>): ToolDefinition {
  const properties = Object.fromEntries(Object.entries(params).map(([key, text]) => [key, { type: 'string', description: text }]));
  return {
    type: 'function',
    function: { name, description, parameters: { type: 'object', properties, required: Object.keys(params) } },
  };
}

export function builtInTools(projectPath: string): ToolDefinition[] {
  return [
    tool(
      'read_file',
      `Lee el contenido de un archivo de texto individual. NUNCA uses esta herramienta en carpetas o directorios. Ruta base: ${projectPath}`,
      { path: 'Ruta absoluta del archivo' },
    ),
    tool('write_file', `Crea o sobrescribe un archivo. Ruta base: ${projectPath}`, {
      path: 'Ruta absoluta',
      content: 'Código a escribir',
    }),
    tool(
      'list_directory',
      `Lista archivos y carpetas del primer nivel dentro de un directorio. Úsala para explorar el contenido de carpetas. Ruta base: ${projectPath}`,
      { path: 'Ruta absoluta del directorio' },
    ),
    tool('search_in_project', 'Busca un texto en todos los archivos del proyecto.', {
      path: 'Ruta base (usa projectPath)',
      query: 'Texto a buscar',
    }),
    tool('replace_in_file', 'Reemplaza un texto específico por otro en un archivo. Es mucho más rápido que write_file.', {
      path: 'Ruta del archivo',
      target: 'Texto exacto a reemplazar',
      replacement: 'Nuevo texto',
    }),
    tool(
      'run_command',
      'Ejecuta un comando de terminal en el sistema (ej. npm install, git). ATENCIÓN: El usuario debe aprobarlo antes de ejecutarse.',
      { command: 'Comando a ejecutar', cwd: 'Directorio de trabajo (usa projectPath)' },
    ),
    tool(
      'invoke_subagent',
      "Invoca un sub-agente (ej. 'MiMo', 'Diseñadora', 'Operario') para delegarle una tarea en segundo plano mientras tú coordinas.",
      { role: 'El rol o nombre del sub-agente', prompt: 'Instrucciones detalladas de la tarea a delegar' },
    ),
  ];
}

const WORK_INTENTS: readonly Intent[] = ['code', 'architect', 'debug'];

/** The lower temperatures of the model layer; a tool hint alone does not ask for them. */
export function isPreciseIntent(intent: Intent): boolean {
  return WORK_INTENTS.includes(intent);
}

export function offersBuiltInTools(request: Pick<AgentRequest, 'intent' | 'toolHint'>): boolean {
  return isPreciseIntent(request.intent) || !!request.toolHint;
}

/** Built-in tools (when offered) then the catalogue's; undefined when there is nothing to offer. */
export function offeredTools(
  request: Pick<AgentRequest, 'intent' | 'toolHint' | 'catalogueTools'>,
  projectPath: string,
): ToolDefinition[] | undefined {
  const tools = [...(offersBuiltInTools(request) ? builtInTools(projectPath) : []), ...request.catalogueTools];
  return tools.length ? tools : undefined;
}
