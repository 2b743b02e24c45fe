import { spawnZsh, WEB_MODE_ERROR } from '../../lib/bridge';
import type { ChildEvent } from '../../lib/types';
import { MAX_LINES } from './lines';
import { createTerminalSession } from './terminal_session';
import { ended, err, fakeSpawn, manualFrames, out, screenText } from './test_doubles';

const START = ['Bienvenido a la terminal integrada de KELT DUZE.', 'Escribe "ollama run llama3" para probar.', ''];

function setup() {
  const fake = fakeSpawn();
  const frames = manualFrames();
  const session = createTerminalSession({ spawn: fake.spawn, schedule: frames.schedule });
  return { session, frames, children: fake.children };
}

describe('terminal session', () => {
  it('starts with the welcome lines and nothing running', () => {
    const { session } = setup();
    expect(screenText(session)).toEqual(START);
    expect(session.getState().running).toBe(false);
  });

  it('runs a command through zsh in the project folder', async () => {
    const { session, children } = setup();
    await session.run('  echo hi  ', '/home/ana/app');
    expect(children[0].args).toEqual(['-c', 'echo hi']);
    expect(children[0].options).toEqual({ cwd: '/home/ana/app' });
    expect(session.getState()).toMatchObject({ running: true, history: ['echo hi'], historyPosition: -1 });
    expect(screenText(session).at(-1)).toBe('❯ echo hi');
  });

  it('passes no folder without a project', async () => {
    const { session, children } = setup();
    await session.run('ls', '');
    expect(children[0].options).toEqual({});
  });

  it.each<[string, ChildEvent[], string[], boolean]>([
    ['standard output as is', [out('hi'), out('  indented')], ['hi', '  indented'], true],
    ['standard error with a mark', [err('boom')], ['❌ boom'], true],
    ['host errors with a warning', [{ event: 'Error', payload: 'pipe closed' }], ['⚠️ pipe closed'], true],
    ['the end of the process', [out('hi'), ended], ['hi', '\n[Proceso terminado]\n'], false],
  ])('shows %s', async (_name, events, lines, running) => {
    const { session, frames, children } = setup();
    await session.run('cmd');
    events.forEach(children[0].emit);
    frames.run();
    expect(screenText(session).slice(START.length + 1)).toEqual(lines);
    expect(session.getState().running).toBe(running);
  });

  it('kill stops the child, re-enables at once and keeps the later end line', async () => {
    const { session, children } = setup();
    await session.run('npm run dev');
    session.kill();
    expect(children[0].handle.kill).toHaveBeenCalledTimes(1);
    expect(session.getState().running).toBe(false);
    expect(screenText(session).at(-1)).toBe('\n[Proceso terminado por el usuario]\n');
    children[0].emit(ended);
    expect(screenText(session).slice(-2)).toEqual(['\n[Proceso terminado por el usuario]\n', '\n[Proceso terminado]\n']);
  });

  it('kill before the child has started stops it once it starts', async () => {
    const { session, children } = setup();
    const started = session.run('sleep 60');
    session.kill();
    await started;
    expect(children[0].handle.kill).toHaveBeenCalledTimes(1);
  });

  it('a second run while one is running does nothing', async () => {
    const { session, children } = setup();
    await session.run('sleep 5');
    await session.run('ls');
    expect(children).toHaveLength(1);
    expect(session.getState().history).toEqual(['sleep 5']);
  });

  it.each(['', '   '])('a blank command line %j does nothing', async (line) => {
    const { session, children } = setup();
    await session.run(line);
    expect(children).toHaveLength(0);
    expect(screenText(session)).toEqual(START);
  });

  it('ignores the old child once a new command has started', async () => {
    const { session, frames, children } = setup();
    await session.run('old');
    session.kill();
    await session.run('new');
    expect(children[0].handle.detach).toHaveBeenCalled();
    children[0].emit(out('late'));
    children[0].emit(ended);
    frames.run();
    expect(screenText(session)).not.toContain('late');
    expect(session.getState().running).toBe(true);
  });

  it('clear leaves one empty line and keeps the history', async () => {
    const { session, frames, children } = setup();
    await session.run('echo a');
    children[0].emit(out('a'));
    session.clear();
    frames.run();
    expect(screenText(session)).toEqual(['']);
    expect(session.getState().history).toEqual(['echo a']);
  });

  it('browses the history for the input', async () => {
    const { session, children } = setup();
    for (const command of ['first', 'second']) {
      await session.run(command);
      children.at(-1)!.emit(ended);
    }
    expect([session.historyUp('draft'), session.historyUp(''), session.historyUp('')]).toEqual(['second', 'first', 'first']);
    expect([session.historyDown(), session.historyDown()]).toEqual(['second', '']);
  });

  it('dispose kills a running child', async () => {
    const { session, children } = setup();
    await session.run('ollama serve');
    session.dispose();
    expect(children[0].handle.kill).toHaveBeenCalledTimes(1);
    expect(children[0].handle.detach).toHaveBeenCalled();
  });

  it('dispose leaves a finished child alone', async () => {
    const { session, children } = setup();
    await session.run('ls');
    children[0].emit(ended);
    session.dispose();
    expect(children[0].handle.kill).not.toHaveBeenCalled();
  });

  it.each<[string, () => never]>([
    ['throws', () => { throw 'zsh: not found'; }],
    ['rejects', () => Promise.reject(new Error('zsh: not found')) as never],
  ])('a spawn that %s shows the error and ends the run', async (_name, spawn) => {
    const session = createTerminalSession({ spawn });
    await session.run('ls');
    expect(screenText(session).at(-1)).toBe('⚠️ zsh: not found');
    expect(session.getState().running).toBe(false);
  });

  it('in web mode shows the desktop-only message', async () => {
    const session = createTerminalSession({ spawn: spawnZsh });
    await session.run('ls');
    expect(screenText(session).at(-1)).toBe('⚠️ ' + WEB_MODE_ERROR);
  });

  it('output carries colours from line to line and starts plain for each command', async () => {
    const { session, frames, children } = setup();
    await session.run('a');
    children[0].emit(out('\x1b[31mred'));
    children[0].emit(out('still'));
    children[0].emit(ended);
    await session.run('b');
    children[1].emit(out('fresh'));
    frames.run();
    const styleOf = (text: string) => session.getState().lines.find((l) => l.segments[0]?.text === text)!.segments[0].style;
    expect([styleOf('red'), styleOf('still'), styleOf('fresh')]).toEqual([{ fg: 1 }, { fg: 1 }, {}]);
  });
});

describe('terminal session under heavy output', () => {
  it('keeps the newest 5,000 of 100,000 lines, counts the rest and renders once per frame', async () => {
    const { session, frames, children } = setup();
    await session.run('yes');
    const renders = vi.fn();
    session.subscribe(renders);
    for (let i = 1; i <= 100_000; i++) children[0].emit(out(`line ${i}`));
    expect(renders).not.toHaveBeenCalled();
    frames.run();
    const { lines, dropped } = session.getState();
    expect(renders).toHaveBeenCalledTimes(1);
    expect(lines).toHaveLength(MAX_LINES);
    expect(screenText(session).at(-1)).toBe('line 100000');
    expect(screenText(session)[0]).toBe(`line ${100_001 - MAX_LINES}`);
    expect(dropped).toBe(START.length + 1 + 100_000 - MAX_LINES);
  });

  it('cuts a 1 MB line to 10,000 characters and counts the rest', async () => {
    const { session, frames, children } = setup();
    await session.run('cat big.min.js');
    children[0].emit(out('x'.repeat(1_000_000)));
    frames.run();
    const last = session.getState().lines.at(-1)!;
    expect(screenText(session).at(-1)).toHaveLength(10_000);
    expect(last.more).toBe(990_000);
  });

  it('the end of a command shows the output still waiting for a frame first', async () => {
    const { session, children } = setup();
    await session.run('echo a');
    children[0].emit(out('a'));
    children[0].emit(ended);
    expect(screenText(session).slice(-2)).toEqual(['a', '\n[Proceso terminado]\n']);
  });
});
