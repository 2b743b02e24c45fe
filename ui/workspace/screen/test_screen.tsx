// Test helper: screen parts in a memory router with a fresh screen store.
import { render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { I18nProvider } from '../../shell/i18n/I18nProvider';
import { DEFAULT_LAYOUT } from './layout';
import type { Mode } from './modes';
import { createScreenStore, initialScreenState, type ScreenStore } from './screen_store';

export function screenStore(mode: Mode = 'ai'): ScreenStore {
  return createScreenStore(initialScreenState({ mode, layout: DEFAULT_LAYOUT, theme: 'dark', wizardOpen: false }));
}

export function renderInRouter(element: ReactNode) {
  const router = createMemoryRouter(
    [
      { path: '/app', element },
      { path: '/ceo', element: <p>CEO page</p> },
      { path: '/login', element: <p>Login page</p> },
    ],
    { initialEntries: ['/app'] },
  );
  return { router, ...render(<I18nProvider>{<RouterProvider router={router} />}</I18nProvider>) };
}
