// The loop against a scripted model: turns, tool order, limits, failures and cancel.
import { describe, expect, it } from 'vitest';
import { runAgent } from './run_agent';
import { call, fakeAgent, ollamaCall, PROJECT, project, request, type FakeOptions } from './test_doubles';

const FORM = `${PROJECT}/src/form.ts`;
const FORM_TEXT = 'export function submit(data) {\n  send(data);\n}\n';

const toolMessages = (chat: { role: string; text: string; toolName?: string }[]) =>
  chat.filter((m) => m.role === 'tool').map((m) => [m.toolName, m.text]);

describe('a model that searches, reads and proposes a change', () => {
  const model: FakeOptions['model'] = (turn) =>
    [
      { thinking: ['Busco el formulario.'], calls: [call('search_in_project', { path: PROJECT, query: 'submit' })] },
      // Ollama's form: arguments as an object, no id.
      { calls: [ollamaCall('read_file', { path: FORM })] },
      { text: ['Propongo ', 'el cambio.'], calls: [call('replace_in_file', { path: FORM, target: '  send(data);', replacement: '  if (!data) return;\n  send(data);' })] },
      { text: ['Listo: revisa la propuesta.'] },
    ][turn];

  it('runs each tool, feeds the results back and ends on the plain answer', async () => {
    const agent = fakeAgent({ model, files: { [FORM]: FORM_TEXT }, search: { files: ['src/form.ts'] } });
    const outcome = await runAgent(request(), project(), agent.deps);

    expect(outcome).toMatchObject({ end: 'answered', turns: 4 });
    expect(toolMessages(agent.chat)).toEqual([
      ['search_in_project', '🔍 Buscando "submit" en el proyecto...'],
      ['read_file', '📖 Leyendo archivo: form.ts'],
      ['replace_in_file', '⚡ Proponiendo cambios en: form.ts'],
    ]);
    expect(agent.deps.workspace.proposeReview).toHaveBeenCalledWith(FORM, FORM_TEXT, 'export function submit(data) {\n  if (!data) return;\n  send(data);\n}\n');
    expect(agent.files.get(FORM)).toBe(FORM_TEXT);

    const answers = agent.chat.filter((m) => m.role === 'ai');
    expect(answers).toEqual([
      { role: 'ai', text: '', thinking: 'Busco el formulario.', modelRouted: 'qwen2.5-coder' },
      { role: 'ai', text: 'Propongo el cambio.', thinking: '', modelRouted: 'qwen2.5-coder' },
      { role: 'ai', text: 'Listo: revisa la propuesta.', thinking: '', modelRouted: 'qwen2.5-coder' },
    ]);

    // What the model saw before its last turn.
    const seen = agent.conversations[3];
    expect(seen.map((m) => m.role)).toEqual(['system', 'user', 'assistant', 'tool', 'assistant', 'tool', 'assistant', 'tool']);
    expect(seen[2]).toMatchObject({ content: '', thinking: 'Busco el formulario.', tool_calls: [{ id: 'id_search_in_project' }] });
    expect(seen[3]).toEqual({ role: 'tool', tool_call_id: 'id_search_in_project', content: '{\n  "files": [\n    "src/form.ts"\n  ]\n}' });
    expect(seen[5]).toStrictEqual({ role: 'tool', content: FORM_TEXT });
    expect(seen[7].content).toMatch(/^Propuesta de reemplazo generada en /);
    expect(outcome.conversation.at(-1)).toEqual({ role: 'assistant', content: 'Listo: revisa la propuesta.' });

    const [record, , tools, sampling] = agent.turnCalls[0];
    expect(record.model).toBe('qwen2.5-coder');
    expect(tools).toHaveLength(7);
    expect(sampling).toEqual({ precise: true });
    // The first piece of a turn clears the thinking flag, finished tool calls set it again.
    expect(agent.flags).toEqual([
      'thinking:false', 'thinking:true', // turn 1 and its search
      'thinking:true', // turn 2 streams nothing; its read
      'thinking:false', 'thinking:true', // turn 3 and its proposal
      'thinking:false', // turn 4
      'thinking:false', 'running:false',
    ]);
  });
});

describe('the conversation a run starts from', () => {
  it('carries the history and the request with its images', async () => {
    const agent = fakeAgent({ model: () => ({ text: ['Hola'] }) });
    await runAgent(
      request({
        text: '¿Qué ves?',
        images: ['data:image/png;base64,AAA'],
        history: [
          { role: 'user', text: 'antes' },
          { role: 'tool', text: '📖 Leyendo archivo: a.ts', toolName: 'read_file' },
          { role: 'ai', text: 'respuesta' },
          { role: 'system', text: 'aviso' },
        ],
      }),
      project(),
      agent.deps,
    );
    const [system, ...rest] = agent.conversations[0];
    expect(system.role).toBe('system');
    expect(system.content).toContain('## MODO CÓDIGO / PROGRAMACIÓN');
    expect(rest).toEqual([
      { role: 'user', content: 'antes' },
      { role: 'assistant', content: 'respuesta' },
      { role: 'user', content: [{ type: 'text', text: '¿Qué ves?' }, { type: 'image_url', image_url: { url: 'data:image/png;base64,AAA' } }] },
    ]);
  });
});

describe('turn limits', () => {
  it.each([
    [false, 10],
    [true, 50],
  ])('continuous %s: a model that always calls a tool is stopped after %i turns', async (isContinuousMode, limit) => {
    const agent = fakeAgent({ model: () => ({ calls: [call('read_file', { path: FORM })] }), files: { [FORM]: 'x' } });
    const outcome = await runAgent(request({ isContinuousMode }), project(), agent.deps);
    expect(outcome).toMatchObject({ end: 'turn-limit', turns: limit });
    expect(agent.turnCalls).toHaveLength(limit);
    expect(agent.deps.native.readFileContent).toHaveBeenCalledTimes(limit);
    // The last turn's result stays unanswered.
    expect(outcome.conversation.at(-1)).toMatchObject({ role: 'tool', content: 'x' });
    expect(agent.flags.slice(-2)).toEqual(['thinking:false', 'running:false']);
  });
});

describe('failures', () => {
  it('arguments that are not JSON end the request with the connection error', async () => {
    const agent = fakeAgent({ model: () => ({ calls: [call('read_file', '{"path": "/p/a.ts"')] }) });
    const outcome = await runAgent(request(), project(), agent.deps);
    expect(outcome.end).toBe('failed');
    expect(agent.turnCalls).toHaveLength(1);
    expect(agent.deps.native.readFileContent).not.toHaveBeenCalled();
    expect(agent.chat.at(-1)?.role).toBe('ai');
    expect(agent.chat.at(-1)?.text).toMatch(/^⚠️ Error de conexión: \S/);
    expect(agent.flags.slice(-2)).toEqual(['thinking:false', 'running:false']);
  });

  it('a failing turn posts its message, or "Error desconocido" without one', async () => {
    for (const [thrown, text] of [
      [new Error('HTTP error 500'), '⚠️ Error de conexión: HTTP error 500'],
      [{}, '⚠️ Error de conexión: Error desconocido'],
    ] as const) {
      const agent = fakeAgent({ model: () => ({}) });
      agent.deps.turn = async () => Promise.reject(thrown);
      await runAgent(request(), project(), agent.deps);
      expect(agent.chat).toEqual([{ role: 'ai', text }]);
    }
  });

  it('a failing tool answers "Error: ..." to the model and the loop goes on', async () => {
    const agent = fakeAgent({
      model: (turn) => (turn === 0 ? { calls: [call('read_file', { path: `${PROJECT}/missing.ts` }), call('list_directory', { path: PROJECT })] } : { text: ['No existe.'] }),
    });
    const outcome = await runAgent(request(), project(), agent.deps);
    expect(outcome).toMatchObject({ end: 'answered', turns: 2 });
    expect(agent.deps.native.getDirectoryTree).toHaveBeenCalled();
    expect(agent.conversations[1][3]).toEqual({
      role: 'tool',
      tool_call_id: 'id_read_file',
      content: `Error: Error leyendo ${PROJECT}/missing.ts: No such file or directory`,
    });
    expect(toolMessages(agent.chat)).toContainEqual(['read_file', `❌ Error en read_file: Error leyendo ${PROJECT}/missing.ts: No such file or directory`]);
  });
});

describe('approvals inside the loop', () => {
  it('a declined command never runs and the model hears about it', async () => {
    const agent = fakeAgent({
      approveCommands: false,
      model: (turn) => (turn === 0 ? { calls: [call('run_command', { command: 'npm publish', cwd: '' })] } : { text: ['Entendido.'] }),
    });
    await runAgent(request(), project(), agent.deps);
    expect(agent.deps.approve).toHaveBeenCalledWith({ command: 'npm publish', cwd: PROJECT });
    expect(agent.deps.native.runShellCommand).not.toHaveBeenCalled();
    expect(agent.conversations[1].at(-1)?.content).toMatch(/no aprobó la ejecución del comando "npm publish"/);
  });

  it('a declined read outside the project reads nothing', async () => {
    const agent = fakeAgent({
      approveOutside: false,
      files: { '/etc/passwd': 'root:x:0:0' },
      model: (turn) => (turn === 0 ? { calls: [call('read_file', { path: `${PROJECT}/../../../etc/passwd` })] } : { text: ['Vale.'] }),
    });
    await runAgent(request(), project(), agent.deps);
    expect(agent.deps.approveOutside).toHaveBeenCalledWith({ tool: 'read_file', path: '/etc/passwd' });
    expect(agent.deps.native.readFileContent).not.toHaveBeenCalled();
    expect(JSON.stringify(agent.conversations[1])).not.toContain('root:x');
  });
});

describe('text-tag calls', () => {
  it('runs the tag as a call and shows the answer without it', async () => {
    const agent = fakeAgent({
      files: { [FORM]: 'contenido' },
      model: (turn) => (turn === 0 ? { text: ['Voy a leerlo.\n<tool name="read_file">', `{"path": "${FORM}"}</tool>`] } : { text: ['Hecho.'] }),
    });
    await runAgent(request(), project(), agent.deps);
    expect(agent.chat[0]).toMatchObject({ role: 'ai', text: 'Voy a leerlo.' });
    expect(agent.conversations[1].slice(2)).toEqual([
      { role: 'assistant', content: 'Voy a leerlo.', tool_calls: [{ id: 'call_tag1', type: 'function', function: { name: 'read_file', arguments: `{"path": "${FORM}"}` } }] },
      { role: 'tool', tool_call_id: 'call_tag1', content: 'contenido' },
    ]);
  });
});

describe('requests without built-in tools', () => {
  it('a plain chat request carries no tools and takes one turn', async () => {
    const agent = fakeAgent({ model: () => ({ text: ['Hola.'] }) });
    const outcome = await runAgent(request({ intent: 'chat' }), project(), agent.deps);
    expect(outcome).toMatchObject({ end: 'answered', turns: 1 });
    expect(agent.turnCalls[0][2]).toBeUndefined();
    expect(agent.turnCalls[0][3]).toEqual({ precise: false });
  });

  it('with only catalogue tools, a turn that calls one still ends the run', async () => {
    const mcp = { type: 'function' as const, function: { name: 'jira_search', description: 'd', parameters: {} } };
    const agent = fakeAgent({ model: () => ({ calls: [call('jira_search', { q: 'x' })] }) });
    const outcome = await runAgent(request({ intent: 'chat', catalogueTools: [mcp] }), project(), agent.deps);
    expect(outcome).toMatchObject({ end: 'single-turn', turns: 1 });
    expect(outcome.conversation.at(-1)).toEqual({ role: 'tool', tool_call_id: 'id_jira_search', content: '' });
  });

  it.each<[string, FakeOptions['model'], boolean]>([
    ['nothing at all', () => ({}), true],
    ['reasoning only', () => ({ thinking: ['solo pienso'] }), false],
    ['blank text', () => ({ text: ['  '] }), false],
    ['nothing after a tool call', (turn) => (turn === 0 ? { calls: [call('search_in_project', { path: PROJECT, query: 'q' })] } : {}), false],
  ])('%s → the notice of no answer: %s', async (_case, model, notice) => {
    const agent = fakeAgent({ model });
    await runAgent(request(), project(), agent.deps);
    expect(agent.chat.some((m) => m.text === 'La IA no generó ninguna respuesta.')).toBe(notice);
  });
});

describe('cancel', () => {
  it('between tool calls: the running tool finishes, the next one and the next turn never start', async () => {
    const controller = new AbortController();
    const agent = fakeAgent({
      files: { [FORM]: 'x' },
      model: () => ({ text: ['Leo dos archivos.'], calls: [call('read_file', { path: FORM }), call('list_directory', { path: PROJECT })] }),
    });
    agent.deps.native.readFileContent.mockImplementation(async () => {
      controller.abort();
      return 'x';
    });
    const outcome = await runAgent(request(), project(), agent.deps, controller.signal);
    expect(outcome.end).toBe('cancelled');
    expect(agent.turnCalls).toHaveLength(1);
    expect(agent.deps.native.getDirectoryTree).not.toHaveBeenCalled();
    expect(agent.chat[0]).toMatchObject({ role: 'ai', text: 'Leo dos archivos.' });
    expect(agent.chat.some((m) => m.text.startsWith('⚠️'))).toBe(false);
    expect(agent.flags.slice(-2)).toEqual(['thinking:false', 'running:false']);
  });

  it('during a turn: the signal reaches the turn, what arrived stays, late pieces are dropped', async () => {
    const controller = new AbortController();
    const agent = fakeAgent({ model: () => ({}) });
    let receivedSignal: AbortSignal | undefined;
    agent.deps.turn = (_record, _messages, _tools, _sampling, onPiece, signal) => {
      receivedSignal = signal;
      onPiece('Primera parte', false);
      controller.abort();
      onPiece(' tardía', false);
      return new Promise(() => {}); // a provider that never ends by itself
    };
    const outcome = await runAgent(request(), project(), agent.deps, controller.signal);
    expect(receivedSignal).toBe(controller.signal);
    expect(outcome.end).toBe('cancelled');
    expect(agent.chat).toEqual([{ role: 'ai', text: 'Primera parte', thinking: '', modelRouted: 'qwen2.5-coder' }]);
    expect(agent.flags.slice(-2)).toEqual(['thinking:false', 'running:false']);
  });

  it('before the first turn nothing is asked of the model', async () => {
    const controller = new AbortController();
    controller.abort();
    const agent = fakeAgent({ model: () => ({ text: ['x'] }) });
    expect((await runAgent(request(), project(), agent.deps, controller.signal)).end).toBe('cancelled');
    expect(agent.turnCalls).toHaveLength(0);
  });
});

describe("a local model's context", () => {
  it('a huge file reaches the model cut with a marker, and a long session is fitted with a note in the chat', async () => {
    const huge = 'const x = 1;\n'.repeat(20000); // 260,000 characters
    const history = Array.from({ length: 40 }, (_, n) => ({ role: n % 2 ? ('ai' as const) : ('user' as const), text: `mensaje ${n} `.repeat(300) }));
    const agent = fakeAgent({
      model: (turn) => (turn === 0 ? { calls: [call('read_file', { path: FORM })] } : { text: ['Hecho.'] }),
      files: { [FORM]: huge },
    });
    await runAgent(request({ history }), project(), agent.deps);

    const second = agent.conversations[1];
    const result = second.find((m) => m.role === 'tool')!.content as string;
    expect(result.length).toBeLessThan(huge.length);
    expect(result).toMatch(/\[\.\.\. archivo recortado: se muestran los primeros \d+ de 260000 caracteres\./);
    // Under the window less the answer's room, with the request itself intact.
    const chars = second.reduce((n, m) => n + (typeof m.content === 'string' ? m.content.length : 0), 0);
    expect(chars / 3.5).toBeLessThan(8192 - 2048);
    expect(second.some((m) => m.role === 'user' && m.content === 'Añade validación al formulario')).toBe(true);
    expect(agent.chat.filter((m) => m.role === 'system').map((m) => m.text)).toEqual([
      expect.stringMatching(/^✂️ Conversación ajustada al contexto del modelo \(8192 tokens\): \d+ resultados de herramientas acortados, \d+ mensajes antiguos omitidos\.$/),
    ]);
  });
});
