import { act, fireEvent, render, screen } from '@testing-library/react';
import { Explorer } from './Explorer';
import { dirNode, fileNode, setupSession } from './test_doubles';

it('typing in the search box leaves the matching file inside its open folder', async () => {
  const { session } = setupSession({
    trees: {
      '/p/app': [
        dirNode('/p/app/src', [fileNode('/p/app/src/needle.ts'), fileNode('/p/app/src/hay.ts')]),
        fileNode('/p/app/README.md'),
      ],
    },
  });
  await act(() => session.openProject('/p/app', false));
  act(() => session.toggleFolder('/p/app/src'));
  render(<Explorer session={session} />);
  expect(screen.getByText('hay.ts')).toBeInTheDocument();

  fireEvent.change(screen.getByPlaceholderText('Buscar...'), { target: { value: 'NEED' } });

  const rows = screen.getAllByRole('treeitem').map((row) => row.getAttribute('data-path'));
  expect(rows).toEqual(['/p/app', '/p/app/src', '/p/app/src/needle.ts']);
  expect(screen.getByRole('treeitem', { name: /src/ })).toHaveAttribute('aria-expanded', 'true');
});
