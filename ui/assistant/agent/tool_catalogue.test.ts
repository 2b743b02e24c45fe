import { describe, expect, it } from 'vitest';
import type { ToolDefinition } from '../providers/types';
import { BUILT_IN_TOOL_NAMES, builtInTools, isPreciseIntent, offeredTools } from './tool_catalogue';
import type { Intent } from './types';

const mcpTool: ToolDefinition = { type: 'function', function: { name: 'jira_search', description: 'Busca', parameters: { type: 'object', properties: {}, required: [] } } };

describe('tools offered', () => {
  it.each<[Intent, string | undefined, ToolDefinition[], string[] | undefined, boolean]>([
    ['chat', undefined, [], undefined, false],
    ['chat', undefined, [mcpTool], ['jira_search'], false],
    ['chat', 'replace_in_file', [], [...BUILT_IN_TOOL_NAMES], false],
    ['code', undefined, [], [...BUILT_IN_TOOL_NAMES], true],
    ['architect', undefined, [mcpTool], [...BUILT_IN_TOOL_NAMES, 'jira_search'], true],
    ['debug', 'replace_in_file', [], [...BUILT_IN_TOOL_NAMES], true],
  ])('intent %s, hint %s, catalogue %j', (intent, toolHint, catalogueTools, names, precise) => {
    const tools = offeredTools({ intent, toolHint, catalogueTools }, '/p');
    expect(tools?.map((t) => t.function.name)).toEqual(names);
    expect(isPreciseIntent(intent)).toBe(precise);
  });
});

describe('built-in tool schemas', () => {
  it('are OpenAI function schemas of string parameters, all required, with the project path in the file tools', () => {
    const tools = builtInTools('/home/ana/shop');
    const summary = Object.fromEntries(
      tools.map(({ type, function: f }) => {
        const params = f.parameters as { type: string; properties: Record<string, { type: string }>; required: string[] };
        expect(type).toBe('function');
        expect(params.type).toBe('object');
        expect(Object.values(params.properties).every((p) => p.type === 'string')).toBe(true);
        expect(params.required).toEqual(Object.keys(params.properties));
        return [f.name, params.required];
      }),
    );
    expect(summary).toEqual({
      read_file: ['path'],
      write_file: ['path', 'content'],
      list_directory: ['path'],
      search_in_project: ['path', 'query'],
      replace_in_file: ['path', 'target', 'replacement'],
      run_command: ['command', 'cwd'],
      invoke_subagent: ['role', 'prompt'],
    });
    expect(tools[0].function.description).toBe(
      'Lee el contenido de un archivo de texto individual. NUNCA uses esta herramienta en carpetas o directorios. Ruta base: /home/ana/shop',
    );
    expect(tools.filter((t) => t.function.description.endsWith('Ruta base: /home/ana/shop')).map((t) => t.function.name)).toEqual([
      'read_file',
      'write_file',
      'list_directory',
    ]);
  });
});
