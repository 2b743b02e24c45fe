// Test helper: the interface's routes in a memory router whose state the test can read.
import { render } from '@testing-library/react';
import { createMemoryRouter, RouterProvider, type RouteObject } from 'react-router';
import { AppRoutes } from './AppRoutes';
import { I18nProvider } from './i18n/I18nProvider';

export function renderRoutes(initialEntries: string[], routes: RouteObject[] = [{ path: '*', element: <AppRoutes /> }]) {
  const router = createMemoryRouter(routes, { initialEntries });
  const view = render(
    <I18nProvider>
      <RouterProvider router={router} />
    </I18nProvider>,
  );
  return { router, ...view };
}
