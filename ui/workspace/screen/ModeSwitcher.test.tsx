import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { ModeSwitcher } from './ModeSwitcher';
import type { Mode } from './modes';
import { renderInRouter, screenStore } from './test_screen';

function setup(mode: Mode = 'ai', isCeo = false) {
  const store = screenStore(mode);
  const view = renderInRouter(<ModeSwitcher store={store} isCeo={isCeo} />);
  const switcher = () => screen.getByTestId('mode-switcher');
  // Entry texts as rendered (with their leading space), help icons left out.
  const labels = () =>
    within(switcher())
      .getAllByRole('button')
      .filter((b) => b.getAttribute('aria-label') !== 'Ayuda' && !b.title)
      .map((b) => b.textContent);
  return { store, switcher, labels, ...view };
}

const openGroup = (label: string) => fireEvent.click(screen.getByRole('button', { name: label.trim() }));

describe('mode switcher', () => {
  it('starts on the three categories', () => {
    const { labels } = setup();
    expect(labels()).toEqual([' 🤖 IA & Agentes', ' 💻 Desarrollo', ' ⚙️ Sistema']);
  });

  it.each([
    [' 🤖 IA & Agentes', [' Chat IA', ' Agentes', ' Autónomo', ' Modo Supremo']],
    [' 💻 Desarrollo', [' Workspace', ' Integraciones']],
    [' ⚙️ Sistema', [' Settings', ' Premium', ' MCP Store']],
  ])('%s opens its group', (group, entries) => {
    const { labels } = setup();
    openGroup(group);
    expect(labels()).toEqual(entries);
    expect(screen.getByTitle('Volver a Categorías')).toBeInTheDocument();
  });

  it.each([
    [' 🤖 IA & Agentes', 'Agentes', 'team'],
    [' 🤖 IA & Agentes', 'Modo Supremo', 'supremo'],
    [' 💻 Desarrollo', 'Workspace', 'code'],
    [' 💻 Desarrollo', 'Integraciones', 'integrations'],
    [' ⚙️ Sistema', 'Settings', 'dev'],
  ])('%s → %s sets mode %s and marks it', (group, entry, mode) => {
    const { store } = setup();
    openGroup(group);
    fireEvent.click(screen.getByRole('button', { name: entry }));
    expect(store.get().mode).toBe(mode);
    expect(screen.getByRole('button', { name: entry })).toHaveAttribute('aria-pressed', 'true');
  });

  it('the back button returns to the categories', () => {
    const { labels } = setup();
    openGroup(' 🤖 IA & Agentes');
    fireEvent.click(screen.getByTitle('Volver a Categorías'));
    expect(labels()).toEqual([' 🤖 IA & Agentes', ' 💻 Desarrollo', ' ⚙️ Sistema']);
  });

  it('in code mode the terminal toggle follows the bottom panel', () => {
    const { store } = setup('code');
    openGroup(' 💻 Desarrollo');
    const toggle = () => screen.getByRole('button', { name: /Terminal$/ });
    expect([toggle().textContent, toggle().title]).toEqual(['⌄ Terminal', 'Ocultar panel']);
    fireEvent.click(toggle());
    expect(store.get().bottom.shown).toBe(false);
    expect([toggle().textContent, toggle().title]).toEqual(['⌃ Terminal', 'Mostrar Terminal']);
  });

  it('outside code mode there is no terminal toggle', () => {
    setup('ai');
    openGroup(' 💻 Desarrollo');
    expect(screen.queryByRole('button', { name: /Terminal$/ })).toBeNull();
  });

  it('the theme selector offers the four themes and sets the chosen one', () => {
    const { store } = setup();
    openGroup(' ⚙️ Sistema');
    const select = screen.getByRole('combobox');
    expect(within(select).getAllByRole('option').map((o) => [o.getAttribute('value'), o.textContent])).toEqual([
      ['dark', '🌙 Oscuro Neo'],
      ['light', '☀️ Luz Claro'],
      ['cyberpunk', '⚡️ Cyberpunk'],
      ['ocean', '🌊 Océano Profundo'],
    ]);
    fireEvent.change(select, { target: { value: 'ocean' } });
    expect(store.get().theme).toBe('ocean');
  });

  it('MCP Store opens the skills store without changing mode', () => {
    const { store } = setup();
    openGroup(' ⚙️ Sistema');
    fireEvent.click(screen.getByRole('button', { name: 'MCP Store' }));
    expect([store.get().laterDialog, store.get().mode]).toEqual(['mcp', 'ai']);
  });
});
