import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { FileNode } from '../../lib/types';
import { CommandPalette, type PaletteActions } from './CommandPalette';

beforeAll(() => {
  // jsdom has no layout; cmdk measures its list and scrolls the selected item into view.
  Element.prototype.scrollIntoView = () => {};
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
});

const node = (name: string, is_dir = false): FileNode => ({ name, path: `/p/${name}`, is_dir, children: [] });
const ROOT = [node('src', true), node('README.md'), node('Cargo.toml')];

function setup(open = true) {
  const actions: PaletteActions = {
    toCodeMode: vi.fn(),
    toAiMode: vi.fn(),
    openTerminal: vi.fn(),
    openGitPanel: vi.fn(),
    reindex: vi.fn(),
    openRootEntry: vi.fn(),
  };
  const onClose = vi.fn();
  const view = render(<CommandPalette open={open} onClose={onClose} rootEntries={ROOT} actions={actions} />);
  return { actions, onClose, view, user: userEvent.setup() };
}

const input = () => screen.getByPlaceholderText('Buscar archivos o ejecutar comandos...');
const shownItems = () => Array.from(document.querySelectorAll('[cmdk-item]')).map((el) => el.textContent);

describe('CommandPalette', () => {
  it('renders nothing while closed', () => {
    setup(false);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('opens with the search focused and the three groups', () => {
    setup();
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(input()).toHaveFocus();
    expect(shownItems()).toEqual([
      ' Cambiar a Modo Código',
      ' Cambiar a Modo IA',
      ' Abrir Terminal',
      'Git Plugin: Abrir Panel',
      'Index Plugin: Reindexar',
      'src',
      'README.md',
      'Cargo.toml',
    ]);
    for (const heading of ['Acciones', 'Plugins & Extensions', 'Archivos']) {
      expect(screen.getByText(heading)).toBeInTheDocument();
    }
  });

  it.each<[string, keyof PaletteActions, unknown[]]>([
    [' Cambiar a Modo Código', 'toCodeMode', []],
    [' Cambiar a Modo IA', 'toAiMode', []],
    [' Abrir Terminal', 'openTerminal', []],
    ['Git Plugin: Abrir Panel', 'openGitPanel', []],
    ['Index Plugin: Reindexar', 'reindex', []],
    ['README.md', 'openRootEntry', [ROOT[1]]],
  ])('choosing %s runs %s and closes', async (label, action, args) => {
    const { actions, onClose, user } = setup();
    const item = Array.from(document.querySelectorAll('[cmdk-item]')).find((el) => el.textContent === label)!;
    await user.click(item);
    expect(actions[action]).toHaveBeenCalledWith(...args);
    expect(onClose).toHaveBeenCalledOnce();
    for (const [name, fn] of Object.entries(actions)) if (name !== action) expect(fn).not.toHaveBeenCalled();
  });

  it.each<[string, string[]]>([
    ['terminal', [' Abrir Terminal']],
    ['modo codigo', [' Cambiar a Modo Código']],
    ['readme', ['README.md']],
    ['git', ['Git Plugin: Abrir Panel']],
    ['toml', ['Cargo.toml']],
  ])('typing %s narrows the list', async (query, expected) => {
    const { user } = setup();
    await user.type(input(), query);
    expect(shownItems()).toEqual(expected);
  });

  it('says so when nothing matches', async () => {
    const { user } = setup();
    await user.type(input(), 'zzzqqq');
    expect(shownItems()).toEqual([]);
    expect(screen.getByText('No se encontraron resultados.')).toBeInTheDocument();
  });

  it.each<[string, string, keyof PaletteActions]>([
    ['Enter takes the first', '{Enter}', 'toCodeMode'],
    ['ArrowDown moves on', '{ArrowDown}{Enter}', 'toAiMode'],
    ['ArrowUp wraps to the last', '{ArrowUp}{Enter}', 'openRootEntry'],
    ['after a search, the best match', 'reindex{Enter}', 'reindex'],
  ])('from the keyboard: %s', async (_name, keys, action) => {
    const { actions, onClose, user } = setup();
    await user.keyboard(keys);
    expect(actions[action]).toHaveBeenCalledOnce();
    expect(onClose).toHaveBeenCalledOnce();
  });

  it.each<[string, () => void]>([
    ['Escape', () => fireEvent.keyDown(input(), { key: 'Escape' })],
    ['a click on the backdrop', () => fireEvent.mouseDown(screen.getByTestId('palette-backdrop'))],
  ])('%s closes without running anything', (_name, dismiss) => {
    const { actions, onClose } = setup();
    dismiss();
    expect(onClose).toHaveBeenCalledOnce();
    for (const fn of Object.values(actions)) expect(fn).not.toHaveBeenCalled();
  });

  it('a click inside the frame keeps it open', () => {
    const { onClose } = setup();
    fireEvent.mouseDown(within(screen.getByRole('dialog')).getByText('Acciones'));
    expect(onClose).not.toHaveBeenCalled();
  });

  it('dismissing gives the focus back to where it was', () => {
    const { view, onClose } = setup(false);
    const before = document.createElement('button');
    document.body.appendChild(before);
    before.focus();
    const actions = {} as PaletteActions;
    view.rerender(<CommandPalette open onClose={onClose} rootEntries={[]} actions={actions} />);
    expect(input()).toHaveFocus();
    fireEvent.keyDown(input(), { key: 'Escape' });
    expect(before).toHaveFocus();
    before.remove();
  });
});
