import { fireEvent, render, screen } from '@testing-library/react';
import { HelpHint } from './HelpHint';

const TEXT = 'Conexión a Ollama (Local).';

describe('HelpHint', () => {
  it.each<[string, (icon: HTMLElement) => void, (icon: HTMLElement) => void]>([
    ['the pointer', (icon) => fireEvent.mouseEnter(icon.parentElement!), (icon) => fireEvent.mouseLeave(icon.parentElement!)],
    ['the keyboard focus', (icon) => fireEvent.focus(icon), (icon) => fireEvent.blur(icon)],
  ])('shows its text while %s is on it', (_name, enter, leave) => {
    render(<HelpHint text={TEXT} />);
    const icon = screen.getByRole('button', { name: 'Ayuda' });
    expect(screen.queryByRole('tooltip')).toBeNull();
    enter(icon);
    expect(screen.getByRole('tooltip')).toHaveTextContent(TEXT);
    expect(icon).toHaveAccessibleDescription(TEXT);
    leave(icon);
    expect(screen.queryByRole('tooltip')).toBeNull();
  });

  it('Escape hides it without moving the focus', () => {
    render(<HelpHint text={TEXT} />);
    const icon = screen.getByRole('button', { name: 'Ayuda' });
    fireEvent.focus(icon);
    fireEvent.keyDown(icon, { key: 'Escape' });
    expect(screen.queryByRole('tooltip')).toBeNull();
  });
});
