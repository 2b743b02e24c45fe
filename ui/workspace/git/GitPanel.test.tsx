import { act, fireEvent, render, screen, within } from '@testing-library/react';
import type { GitResult } from '../../lib/types';
import { GitPanel } from './GitPanel';

const ok = (stdout = ''): GitResult => ({ success: true, stdout, stderr: '', code: 0 });

afterEach(() => {
  delete window.__KELT_HOST__;
});

it('lists the changes, commits with Enter, and shows why a commit failed', async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  window.__KELT_HOST__ = { mode: 'desktop', invoke: async () => null, onEvent: () => () => {} };
  let status = ' M src/app.ts\nA  "new file.txt"\n';
  let finishCommit: (r: GitResult) => void = () => {};
  const run = vi.fn((args: string[]): Promise<GitResult> => {
    if (args[0] === 'branch') return Promise.resolve(ok('dev\n'));
    if (args[0] === 'status') return Promise.resolve(ok(status));
    if (args[0] === 'commit') return new Promise((resolve) => (finishCommit = resolve));
    return Promise.resolve(ok());
  });

  await act(async () => {
    render(<GitPanel projectPath="/p" run={run} />);
  });

  expect(screen.getByTestId('git-branch')).toHaveTextContent('dev');
  expect(screen.getByText('CAMBIOS (2)')).toBeInTheDocument();
  const [modified, added] = screen.getAllByTestId('git-change');
  const modifiedBadge = within(modified).getByTitle('Modificado');
  expect(modifiedBadge).toHaveAttribute('data-status', 'M');
  expect(modifiedBadge).toHaveStyle({ color: '#febc2e' });
  expect(within(added).getByTitle('Añadido')).toHaveStyle({ color: '#28c840' });
  expect(added.textContent).toBe('A new file.txt');

  const field = screen.getByLabelText('Mensaje del commit');
  const commitButton = screen.getByTitle('Commit');
  fireEvent.keyDown(field, { key: 'Enter' });
  expect(commitButton).toBeDisabled();

  fireEvent.change(field, { target: { value: 'nothing here' } });
  fireEvent.keyDown(field, { key: 'Enter', shiftKey: true });
  expect(run).not.toHaveBeenCalledWith(['add', '.']);
  await act(async () => {
    fireEvent.keyDown(field, { key: 'Enter' });
  });
  expect(run).toHaveBeenLastCalledWith(['commit', '-m', 'nothing here']);
  expect(screen.getByTitle('Actualizar')).toBeDisabled();
  expect(screen.getByTitle('Actualizar').querySelector('svg')).toHaveClass('kelt-git-spin');
  expect(commitButton).toBeDisabled();

  await act(async () => finishCommit({ success: false, stdout: 'nothing to commit, working tree clean\n', stderr: '', code: 1 }));
  expect(screen.getByRole('alert')).toHaveTextContent('No se pudo hacer el commit: nothing to commit, working tree clean');
  expect(field).toHaveValue('nothing here');
  expect(screen.getByTitle('Actualizar')).toBeEnabled();
  expect(screen.getByTitle('Actualizar').querySelector('svg')).not.toHaveClass('kelt-git-spin');

  status = '';
  fireEvent.change(field, { target: { value: 'Ship it' } });
  await act(async () => {
    fireEvent.click(commitButton);
  });
  expect(run).toHaveBeenLastCalledWith(['commit', '-m', 'Ship it']);
  await act(async () => finishCommit(ok('[dev abc123] Ship it\n')));
  expect(field).toHaveValue('');
  expect(screen.queryByTestId('git-error')).not.toBeInTheDocument();
  expect(screen.getByText('No hay cambios pendientes.')).toBeInTheDocument();
  expect(screen.getByText('CAMBIOS (0)')).toBeInTheDocument();
});

it('in web mode names the mode and explains that commits need the desktop app', async () => {
  const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
  const run = vi.fn();
  await act(async () => {
    render(<GitPanel projectPath="/p" run={run} />);
  });

  expect(screen.getByTestId('git-branch')).toHaveTextContent('Modo Web (Sin Git)');
  fireEvent.change(screen.getByPlaceholderText('Mensaje del commit...'), { target: { value: 'wip' } });
  fireEvent.click(screen.getByTitle('Commit'));

  expect(alert).toHaveBeenCalledWith('Los commits de Git solo están disponibles en la aplicación de escritorio.');
  expect(run).not.toHaveBeenCalled();
});
