import { act, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { adminGuardRedirect, sessionGuardRedirect } from './guards';
import { renderRoutes } from './test_router';

describe('guard decisions', () => {
  it.each([
    [null, '/login', '/login'],
    [{ token: 't', role: 'USER' }, null, '/login'],
    [{ token: 't', role: 'CEO' }, null, null],
    [{ token: 't', role: 'Ceo' }, null, '/login'],
  ])('session %o: workspace -> %s, dashboard -> %s', (session, app, ceo) => {
    expect(sessionGuardRedirect(session)).toBe(app);
    expect(adminGuardRedirect(session)).toBe(ceo);
  });
});

describe('routes', () => {
  type Stores = { local?: Record<string, string>; session?: Record<string, string> };
  it.each<[string, Stores, string]>([
    ['/', {}, '/login'],
    ['/nowhere/at/all', {}, '/login'],
    ['/app', {}, '/login'],
    ['/app', { session: { kelt_token: 't' } }, '/app'],
    ['/app', { local: { kelt_token: 't', kelt_role: 'CEO' } }, '/app'],
    ['/ceo', { local: { kelt_token: 't', kelt_role: 'USER' } }, '/login'],
    ['/ceo', { local: { kelt_token: 't' } }, '/login'],
    ['/ceo', { local: { kelt_role: 'CEO' } }, '/login'],
    ['/ceo', { session: { kelt_token: 't', kelt_role: 'CEO' } }, '/ceo'],
    ['/register', {}, '/register'],
  ])('%s with %o ends on %s', async (path, stores, expected) => {
    for (const [k, v] of Object.entries(stores.local ?? {})) localStorage.setItem(k, v);
    for (const [k, v] of Object.entries(stores.session ?? {})) sessionStorage.setItem(k, v);
    const { router } = renderRoutes([path]);
    await waitFor(() => expect(router.state.location.pathname).toBe(expected));
    if (expected !== path) expect(router.state.historyAction).toBe('REPLACE');
  });

  it('an unknown path is replaced, so Back does not return to it', async () => {
    const { router } = renderRoutes(['/register', '/no-such-screen']);
    await waitFor(() => expect(router.state.location.pathname).toBe('/login'));
    await act(() => router.navigate(-1));
    await waitFor(() => expect(router.state.location.pathname).toBe('/register'));
  });

  it('the workspace\'s logout button clears both stores', async () => {
    localStorage.setItem('kelt_token', 'a');
    localStorage.setItem('kelt_role', 'USER');
    sessionStorage.setItem('kelt_token', 'b');
    const { router } = renderRoutes(['/app']);
    const button = await screen.findByTitle('Cerrar sesión', {}, { timeout: 5000 });
    act(() => button.click());
    await waitFor(() => expect(router.state.location.pathname).toBe('/login'));
    expect([localStorage.getItem('kelt_token'), localStorage.getItem('kelt_role'), sessionStorage.getItem('kelt_token')])
      .toEqual([null, null, null]);
  });
});
