import { act, fireEvent, render, screen } from '@testing-library/react';
import { MAX_LINES } from './lines';
import { TerminalPanel } from './TerminalPanel';
import { createTerminalSession } from './terminal_session';
import { ended, fakeSpawn, manualFrames, out } from './test_doubles';

function mount(projectPath = '/home/ana/app') {
  const fake = fakeSpawn();
  const frames = manualFrames();
  const session = createTerminalSession({ spawn: fake.spawn, schedule: frames.schedule });
  const view = render(<TerminalPanel session={session} projectPath={projectPath} />);
  return { session, frames, children: fake.children, view };
}

describe('TerminalPanel', () => {
  it('runs a typed command, offers Kill while it runs, recalls it with Up and survives a remount', async () => {
    const { session, children, view } = mount();
    const input = screen.getByRole('textbox', { name: 'Comando' });
    fireEvent.change(input, { target: { value: 'echo hola' } });
    fireEvent.keyDown(input, { key: 'Enter' });

    expect(screen.getByTestId('terminal-screen')).toHaveTextContent('❯ echo hola');
    expect(screen.getByText('❯ Ejecutando...')).toBeInTheDocument();
    expect(input).toBeDisabled();
    expect(input).toHaveValue('');
    await act(() => Promise.resolve());
    expect(children[0].options).toEqual({ cwd: '/home/ana/app' });

    view.unmount();
    render(<TerminalPanel session={session} projectPath="/home/ana/app" />);
    fireEvent.click(screen.getByRole('button', { name: '⏹ Kill' }));
    expect(children[0].handle.kill).toHaveBeenCalled();
    expect(screen.queryByRole('button', { name: '⏹ Kill' })).toBeNull();

    const again = screen.getByRole('textbox', { name: 'Comando' });
    expect(fireEvent.keyDown(again, { key: 'ArrowUp' })).toBe(false);
    expect(again).toHaveValue('echo hola');
    fireEvent.keyDown(again, { key: 'ArrowDown' });
    expect(again).toHaveValue('');
  });

  it('marks hidden lines and cut characters', async () => {
    const { session, frames, children } = mount();
    await act(async () => {
      await session.run('yes');
      for (let i = 0; i < MAX_LINES; i++) children[0].emit(out('y'));
      children[0].emit(out('z'.repeat(10_005)));
      children[0].emit(ended);
      frames.run();
    });
    const log = screen.getByRole('log');
    expect(log.firstChild).toHaveTextContent('… 6 líneas anteriores ocultas');
    expect(screen.getByText('… (5 caracteres más)', { exact: false })).toBeInTheDocument();
  });
});
