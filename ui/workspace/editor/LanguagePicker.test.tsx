import { fireEvent, render, screen } from '@testing-library/react';
import { LanguagePicker } from './LanguagePicker';
import { PICKER_ENTRIES } from './languages';

function open(current: string) {
  const onPick = vi.fn();
  const onClose = vi.fn();
  render(<LanguagePicker current={current} onPick={onPick} onClose={onClose} />);
  return { onPick, onClose, list: screen.getByRole('listbox') };
}

const selectedLabels = () =>
  screen
    .getAllByRole('option')
    .filter((o) => o.getAttribute('aria-selected') === 'true')
    .map((o) => o.textContent);

describe('LanguagePicker', () => {
  it('lists the entries in order under its title', () => {
    open('TSX');
    expect(screen.getByText('Seleccionar Lenguaje')).toBeInTheDocument();
    expect(screen.getAllByRole('option').map((o) => o.textContent?.replace('✓', ''))).toEqual(
      PICKER_ENTRIES.map((e) => e.label),
    );
  });

  it.each([
    ['C++', '✓C / C++'],
    ['CSS', '✓CSS / SCSS'],
    ['C#', '✓C#'],
  ])('marks the entry whose language label is %s', (current, marked) => {
    open(current);
    expect(selectedLabels()).toEqual([marked]);
  });

  it('marks nothing for a label no entry gives', () => {
    open('Code');
    expect(selectedLabels()).toEqual([]);
  });

  it('moves from the current entry with the arrows and picks with Enter', () => {
    const { onPick, onClose, list } = open('Rust');
    fireEvent.keyDown(list, { key: 'ArrowDown' });
    fireEvent.keyDown(list, { key: 'ArrowDown' });
    fireEvent.keyDown(list, { key: 'ArrowUp' });
    fireEvent.keyDown(list, { key: 'Enter' });
    expect(onPick).toHaveBeenCalledExactlyOnceWith('cpp', 'C++');
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('wraps from the first entry upwards to the last', () => {
    const { onPick, list } = open('TSX');
    fireEvent.keyDown(list, { key: 'ArrowUp' });
    fireEvent.keyDown(list, { key: 'Enter' });
    expect(onPick).toHaveBeenCalledWith('xml', 'XML');
  });

  it('closes on Escape without picking', () => {
    const { onPick, onClose, list } = open('TSX');
    fireEvent.keyDown(list, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledOnce();
    expect(onPick).not.toHaveBeenCalled();
  });

  it('picks a clicked entry', () => {
    const { onPick, onClose } = open('TSX');
    fireEvent.click(screen.getByText('Markdown'));
    expect(onPick).toHaveBeenCalledExactlyOnceWith('markdown', 'Markdown');
    expect(onClose).toHaveBeenCalledOnce();
  });
});
