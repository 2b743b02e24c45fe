import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { BottomNav } from './BottomNav';
import { NarrowHeader } from './NarrowHeader';
import { renderInRouter, screenStore } from './test_screen';
import { TopBar } from './TopBar';

function setup(isCeo: boolean) {
  const store = screenStore('code');
  const view = renderInRouter(
    <>
      <TopBar store={store} isCeo={isCeo} onScan={() => {}} />
      <NarrowHeader store={store} isCeo={isCeo} onScan={() => {}} />
      <BottomNav store={store} isCeo={isCeo} />
    </>,
  );
  fireEvent.click(screen.getByRole('button', { name: '⚙️ Sistema' }));
  return { store, ...view };
}

describe('CEO-only entries', () => {
  it.each([
    [true, { sistemaCeo: true, ceoCenter: true, navCeo: true, home: 'Dashboard CEO' }],
    [false, { sistemaCeo: false, ceoCenter: false, navCeo: false, home: 'Inicio / Código' }],
  ])('role CEO %s', (isCeo, expected) => {
    setup(isCeo);
    expect({
      sistemaCeo: within(screen.getByTestId('mode-switcher')).queryByRole('button', { name: 'CEO' }) !== null,
      ceoCenter: screen.queryByTitle('CEO Center') !== null,
      navCeo: within(screen.getByTestId('bottom-nav')).queryByRole('button', { name: 'CEO' }) !== null,
      home: screen.getByTitle(/Dashboard CEO|Inicio \/ Código/).title,
    }).toEqual(expected);
  });

  it.each([
    ['the Sistema entry', () => within(screen.getByTestId('mode-switcher')).getByRole('button', { name: 'CEO' })],
    ['the bottom navigation', () => within(screen.getByTestId('bottom-nav')).getByRole('button', { name: 'CEO' })],
    ['the home button', () => screen.getByTitle('Dashboard CEO')],
  ])('%s goes to /ceo', (_case, button) => {
    const { router } = setup(true);
    fireEvent.click(button());
    expect(router.state.location.pathname).toBe('/ceo');
  });

  it('CEO Center opens the premium mode', () => {
    const { store } = setup(true);
    fireEvent.click(screen.getByTitle('CEO Center'));
    expect(store.get().mode).toBe('premium');
  });

  it('without the role the home button opens the code mode', () => {
    const { store, router } = setup(false);
    store.set({ mode: 'ai' });
    fireEvent.click(screen.getByTitle('Inicio / Código'));
    expect([store.get().mode, router.state.location.pathname]).toEqual(['code', '/app']);
  });
});
