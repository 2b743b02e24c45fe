import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { currentRoutingStrategy, setRoutingStrategy } from '../../assistant/routing/strategy';
import { NarrowHeader } from './NarrowHeader';
import { TopBar } from './TopBar';
import { renderInRouter, screenStore } from './test_screen';

afterEach(() => setRoutingStrategy('local'));

const pressed = () =>
  within(screen.getByTestId('routing-toggles'))
    .getAllByRole('button')
    .filter((b) => b.getAttribute('aria-pressed') === 'true')
    .map((b) => b.textContent);

it('the top bar shows the strategy buttons only while the AI group is open', () => {
  const store = screenStore('code');
  renderInRouter(<TopBar store={store} isCeo={false} onScan={() => {}} />);
  expect(screen.queryByTestId('routing-toggles')).toBeNull();
  fireEvent.click(screen.getByRole('button', { name: '🤖 IA & Agentes' }));
  expect(pressed()).toEqual(['🔒 Local (Gratis)']);
  fireEvent.click(screen.getByRole('button', { name: '🚀 Max (Premium)' }));
  expect(currentRoutingStrategy()).toBe('max');
  expect(pressed()).toEqual(['🚀 Max (Premium)']);
  act(() => store.set({ group: 'dev' }));
  expect(screen.queryByTestId('routing-toggles')).toBeNull();
});

it.each([
  ['🤖 Auto (Smart)', 'auto'],
  ['🚀 Max (Premium)', 'max'],
  ['🔒 Local (Gratis)', 'local'],
] as const)('the narrow header row: %s sets %s', (name, strategy) => {
  setRoutingStrategy(strategy === 'local' ? 'auto' : 'local');
  renderInRouter(<NarrowHeader store={screenStore('ai')} isCeo={false} onScan={() => {}} />);
  fireEvent.click(screen.getByRole('button', { name }));
  expect(currentRoutingStrategy()).toBe(strategy);
  expect(pressed()).toEqual([name]);
});
