// Each tool through executeToolCall: progress message, action on the fakes, result text.
import { describe, expect, it } from 'vitest';
import { executeToolCall } from './execute_tool';
import { fakeAgent, PROJECT, streamedBody } from './test_doubles';

function setUp(options: Partial<Parameters<typeof fakeAgent>[0]> = {}) {
  const agent = fakeAgent({ model: () => ({}), ...options });
  const run = (name: string, args: Record<string, unknown>) => executeToolCall(name, args, { deps: agent.deps, projectPath: PROJECT });
  return { ...agent, run };
}

describe('file tools', () => {
  it('read_file hands over the whole content', async () => {
    const { run, chat } = setUp({ files: { [`${PROJECT}/src/form.ts`]: 'export const form = 1;\n' } });
    expect(await run('read_file', { path: `${PROJECT}/src/form.ts` })).toBe('export const form = 1;\n');
    expect(chat).toEqual([{ role: 'tool', text: '📖 Leyendo archivo: form.ts', toolName: 'read_file' }]);
  });

  it('write_file saves, then reloads the project loudly', async () => {
    const { run, deps, files, chat } = setUp();
    const path = `${PROJECT}/src/new.ts`;
    expect(await run('write_file', { path, content: 'x' })).toBe(`Archivo guardado en ${path}`);
    expect(files.get(path)).toBe('x');
    expect(deps.workspace.openProject).toHaveBeenCalledWith(PROJECT, false);
    expect(chat[0].text).toBe('✍️ Escribiendo archivo: new.ts');
  });

  it('write_file lets the workspace keep the earlier text first, and writes nothing when it cannot', async () => {
    const path = `${PROJECT}/src/form.ts`;
    for (const keeps of [true, false]) {
      const { run, deps, files } = setUp({ files: { [path]: 'antes' } });
      const seen: string[] = [];
      const workspace = deps.workspace as typeof deps.workspace & { recordWrite(path: string, content: string): Promise<void> };
      workspace.recordWrite = async (p, content) => {
        seen.push(`${files.get(p)} → ${content}`);
        if (!keeps) throw 'sin espacio';
      };
      const result = await run('write_file', { path, content: 'después' });
      expect(seen).toEqual(['antes → después']);
      expect(files.get(path)).toBe(keeps ? 'después' : 'antes');
      expect(result).toBe(keeps ? `Archivo guardado en ${path}` : 'Error: sin espacio');
    }
  });

  it('list_directory asks for one level and formats it', async () => {
    const { run, deps, chat } = setUp({ tree: [{ name: 'a.ts', path: `${PROJECT}/a.ts`, is_dir: false, children: [] }] });
    const result = await run('list_directory', { path: `${PROJECT}/` });
    expect(deps.native.getDirectoryTree).toHaveBeenCalledWith(`${PROJECT}/`, 0);
    expect(result).toContain(`Contenido de: ${PROJECT}/\n\nEstructura:\n📄 a.ts\n`);
    expect(chat[0].text).toBe('📂 Explorando carpeta: shop');
  });

  it('search_in_project returns the result as JSON indented by two spaces', async () => {
    const { run, chat } = setUp({ search: { files: ['src/form.ts'] } });
    expect(await run('search_in_project', { path: PROJECT, query: 'form' })).toBe('{\n  "files": [\n    "src/form.ts"\n  ]\n}');
    expect(chat[0].text).toBe('🔍 Buscando "form" en el proyecto...');
  });

  it('a failing command gives "Error: ..." and a tool message naming the tool', async () => {
    const { run, chat } = setUp();
    expect(await run('read_file', { path: `${PROJECT}/nope.ts` })).toBe(`Error: Error leyendo ${PROJECT}/nope.ts: No such file or directory`);
    expect(chat[1]).toEqual({ role: 'tool', text: `❌ Error en read_file: Error leyendo ${PROJECT}/nope.ts: No such file or directory`, toolName: 'read_file' });
  });

  it('a catalogue tool or unknown name gives empty text and posts nothing', async () => {
    const { run, chat } = setUp();
    expect(await run('jira_search', { q: 'x' })).toBe('');
    expect(await run('constructor', {})).toBe('');
    expect(chat).toEqual([]);
  });
});

describe('paths outside the project', () => {
  const outside = '/home/ana/shop/../.ssh/id_rsa';
  const resolved = '/home/ana/.ssh/id_rsa';
  const tools: [string, Record<string, unknown>, 'readFileContent' | 'saveFileContent' | 'getDirectoryTree' | 'searchInProject'][] = [
    ['read_file', { path: outside }, 'readFileContent'],
    ['write_file', { path: outside, content: 'x' }, 'saveFileContent'],
    ['list_directory', { path: outside }, 'getDirectoryTree'],
    ['search_in_project', { path: outside, query: 'key' }, 'searchInProject'],
  ];

  it.each(tools)('%s declined: nothing is touched and the model is told', async (tool, args, native) => {
    const { run, deps } = setUp({ approveOutside: false });
    const result = await run(tool, args);
    expect(deps.approveOutside).toHaveBeenCalledWith({ tool, path: resolved });
    expect(deps.native[native]).not.toHaveBeenCalled();
    expect(deps.workspace.openProject).not.toHaveBeenCalled();
    expect(result).toContain(resolved);
    expect(result).toMatch(/^Acceso denegado/);
  });

  it.each(tools)('%s approved: the tool acts on the path as given', async (tool, args, native) => {
    const { run, deps } = setUp({ approveOutside: true, files: { [outside]: 'k' } });
    await run(tool, args);
    expect(deps.native[native]).toHaveBeenCalledWith(outside, ...Object.values(args).slice(1), ...(tool === 'list_directory' ? [0] : []));
  });

  it('inside the project nobody is asked', async () => {
    const { run, deps } = setUp({ files: { [`${PROJECT}/a.ts`]: 'a' } });
    await run('read_file', { path: `${PROJECT}/src/../a.ts` });
    await run('search_in_project', { path: PROJECT, query: 'a' });
    expect(deps.approveOutside).not.toHaveBeenCalled();
  });
});

describe('replace_in_file', () => {
  const path = `${PROJECT}/src/price.ts`;

  it.each([
    ['the first occurrence, dollar signs literal', 'a = 1; a = 1;', 'a = 1', 'a = `$${x}$&$1`', 'a = `$${x}$&$1`; a = 1;'],
    ['target missing: the content unchanged', 'a = 1;', 'b = 2', 'c', 'a = 1;'],
  ])('%s', async (_case, content, target, replacement, proposed) => {
    const { run, deps, files, chat } = setUp({ files: { [path]: content } });
    const order: string[] = [];
    deps.workspace.openFile.mockImplementation(async () => void order.push('open'));
    deps.sleep.mockImplementation(async (ms: number) => void order.push(`wait ${ms}`));
    deps.workspace.proposeReview.mockImplementation(async () => void order.push('propose'));
    expect(await run('replace_in_file', { path, target, replacement })).toBe(
      `Propuesta de reemplazo generada en ${path}. Pendiente de revisión del usuario. Tu trabajo en este archivo ha terminado, espera a que el usuario apruebe.`,
    );
    expect(order).toEqual(['open', 'wait 300', 'propose']);
    expect(deps.workspace.proposeReview).toHaveBeenCalledWith(path, content, proposed);
    expect(files.get(path)).toBe(content);
    expect(deps.native.saveFileContent).not.toHaveBeenCalled();
    expect(chat[0].text).toBe('⚡ Proponiendo cambios en: price.ts');
  });
});

describe('run_command', () => {
  it.each([
    [true, 'npm test', '/tmp/other', '/tmp/other'],
    [false, 'rm -rf build', '', PROJECT],
  ])('approved %s', async (approved, command, cwd, effectiveCwd) => {
    const { run, deps, chat } = setUp({ approveCommands: approved, shellOutput: 'ok\n' });
    const result = await run('run_command', { command, cwd });
    expect(chat[0]).toEqual({ role: 'tool', text: `💻 Ejecutando comando de terminal: ${command}`, toolName: 'run_command' });
    expect(deps.approve).toHaveBeenCalledWith({ command, cwd: effectiveCwd });
    if (approved) {
      expect(deps.native.runShellCommand).toHaveBeenCalledWith(command, effectiveCwd);
      expect(result).toBe('Salida del comando:\nok\n');
    } else {
      expect(deps.native.runShellCommand).not.toHaveBeenCalled();
      expect(result).toContain(`"${command}"`);
      expect(result).toMatch(/no aprobó/);
    }
  });
});

describe('invoke_subagent', () => {
  const event = (agent: string, msg: string) => `data: ${JSON.stringify({ agent, msg, type: 'message' })}\n`;

  it('sends the task to one temporary agent and collects what that agent says', async () => {
    const reply = new Response(
      streamedBody([event('MiMo', 'Hecho.').slice(0, 20), event('MiMo', 'Hecho.').slice(20), 'data: {roto\n', event('Otro', 'ruido'), event('MiMo', 'Añadí la validación.'), 'data: [DONE]\n']),
    );
    const { run, deps, chat } = setUp({ swarmReply: async () => reply });
    const result = await run('invoke_subagent', { role: 'MiMo', prompt: 'Valida el formulario' });
    expect(deps.swarmExecute.mock.calls[0][0]).toEqual({
      task: 'Valida el formulario',
      agents: [{ id: 'temp_subagent_id', name: 'MiMo', role: 'MiMo', description: 'Agente autónomo delegado por el CEO', color: '#00f5d4' }],
    });
    expect(result).toBe('El sub-agente MiMo completó la tarea. Su respuesta es:\n\nHecho. Añadí la validación. ');
    expect(chat[0]).toEqual({ role: 'tool', text: '🧑💻 Delegando tarea a Sub-agente: MiMo...', toolName: 'invoke_subagent' });
  });

  it.each([
    ['only other agents spoke', async () => new Response(streamedBody([event('Otro', 'x')])), 'El agente terminó su trabajo silenciosamente.'],
    ['a failure status', async () => new Response('{}', { status: 500 }), 'Error contactando al sub-agente: Error en Swarm Engine'],
    ['the companion unreachable', async () => Promise.reject(new Error('Failed to fetch')), 'Error contactando al sub-agente: Failed to fetch'],
  ])('%s', async (_case, swarmReply, expected) => {
    const { run, chat } = setUp({ swarmReply });
    expect(await run('invoke_subagent', { role: 'MiMo', prompt: 'p' })).toBe(expected);
    expect(chat).toHaveLength(1);
  });
});
