import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AdminDashboard } from './AdminDashboard';
import { fakeCompanion, renderAdmin, SAVED_SETTINGS, user, type Routes } from './test_support';

afterEach(() => vi.unstubAllGlobals());

const NOT_YET = 'Esta función aún no está disponible en el servicio companion.';

const TOKEN_STATS = {
  days: 30,
  rows: [
    { userId: '1', email: 'ceo@kelt.test', provider: 'groq', requests: 12, tokensIn: 3400, tokensOut: 1200, estimatedRequests: 0 },
    { userId: '2', email: 'ana@kelt.test', provider: 'ollama', requests: 5, tokensIn: 800, tokensOut: 640, estimatedRequests: 2 },
  ],
  totals: { requests: 17, tokensIn: 4200, tokensOut: 1840, estimatedRequests: 2 },
};

const ANALYTICS = {
  days: 30,
  rows: [
    { day: '2026-12-15', endpoint: 'POST /api/chat/auto', requests: 10, clientErrors: 1, serverErrors: 0 },
    { day: '2026-12-16', endpoint: 'POST /api/chat/auto', requests: 4, clientErrors: 0, serverErrors: 2 },
    { day: '2026-12-16', endpoint: 'GET /api/users', requests: 6, clientErrors: 0, serverErrors: 0 },
  ],
  totals: { requests: 20, clientErrors: 1, serverErrors: 2 },
};

const WORKING: Routes = {
  'GET /api/auth/me': [200, { user: { email: 'ceo@kelt.test', role: 'CEO' } }],
  'GET /api/ceo-settings': [200, SAVED_SETTINGS],
  'GET /api/users': [200, [user(1, 'ceo@kelt.test', 'CEO')]],
  'GET /api/ceo/token-stats?days=30': [200, TOKEN_STATS],
  'GET /api/ceo/token-stats?days=7': [200, { ...TOKEN_STATS, days: 7, rows: [], totals: { requests: 0, tokensIn: 0, tokensOut: 0, estimatedRequests: 0 } }],
  'GET /api/analytics?days=30': [200, ANALYTICS],
};

function openDashboard(routes: Routes = {}) {
  const companion = fakeCompanion({ ...WORKING, ...routes });
  return { companion, ...renderAdmin(<AdminDashboard />) };
}

const openTab = (name: string) => fireEvent.click(screen.getByRole('tab', { name }));
const cells = (row: HTMLElement) => within(row).getAllByRole('cell').map((c) => c.textContent);

describe('dashboard frame', () => {
  it('names the signed-in account; its buttons open the workspace and log out', async () => {
    const { router } = openDashboard();
    expect(await screen.findByText('Sesión iniciada como ceo@kelt.test')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Ir al espacio de trabajo' }));
    expect(router.state.location.pathname).toBe('/app');
    act(() => void router.navigate('/ceo'));
    fireEvent.click(await screen.findByRole('button', { name: 'Cerrar Sesión' }));
    expect(router.state.location.pathname).toBe('/login');
    expect(localStorage.getItem('kelt_token')).toBeNull();
  });

  it('arrow keys, Home and End move between the sections', async () => {
    openDashboard();
    await screen.findByLabelText('Modelo');
    const tab = (name: string) => screen.getByRole('tab', { name });
    tab('Proveedores IA').focus();
    for (const [key, section] of [
      ['ArrowDown', 'Usuarios'],
      ['End', 'Analytics'],
      ['ArrowDown', 'Proveedores IA'],
      ['ArrowUp', 'Analytics'],
      ['Home', 'Proveedores IA'],
    ]) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect(tab(section)).toHaveFocus();
      expect(tab(section)).toHaveAttribute('aria-selected', 'true');
      expect(screen.getByRole('tabpanel', { name: section })).toBeInTheDocument();
    }
    await screen.findByLabelText('Modelo');
  });

  it('switches to English', async () => {
    openDashboard();
    await userEvent.setup().selectOptions(screen.getByLabelText('Idioma'), 'en-US');
    expect(screen.getByRole('button', { name: 'Open workspace' })).toBeInTheDocument();
    expect(screen.getByRole('tab', { name: 'AI Providers' })).toHaveAttribute('aria-selected', 'true');
    expect(await screen.findByText('Signed in as ceo@kelt.test')).toBeInTheDocument();
  });
});

describe('a section whose call fails says why', () => {
  it.each([
    ['Proveedores IA', 'GET /api/ceo-settings', [501, { error: NOT_YET }], NOT_YET],
    ['Usuarios', 'GET /api/users', [403, { error: 'Acceso restringido.' }], 'Acceso restringido.'],
    ['Tokens', 'GET /api/ceo/token-stats?days=30', [501, { error: NOT_YET }], NOT_YET],
    ['Analytics', 'GET /api/analytics?days=30', [501, { error: NOT_YET }], NOT_YET],
    ['Analytics', 'GET /api/analytics?days=30', 'unreachable', 'No se pudo contactar con el servicio companion'],
    ['Tokens', 'GET /api/ceo/token-stats?days=30', [200, { days: 30 }], 'El servicio companion dio una respuesta inesperada.'],
    ['Usuarios', 'GET /api/users', [502, {}], 'HTTP error 502'],
  ] as const)('%s: %s answering %j', async (tab, route, answer, text) => {
    openDashboard({ [route]: answer as never });
    openTab(tab);
    const alert = await within(screen.getByRole('tabpanel')).findByRole('alert');
    expect(alert).toHaveTextContent(text);
    expect(within(alert).getByRole('button', { name: 'Reintentar' })).toBeInTheDocument();
  });
});

describe('tokens', () => {
  it('lists use per account and provider, marks estimated counts and totals them', async () => {
    openDashboard();
    openTab('Tokens');
    const rows = await screen.findAllByTestId('token-row');
    expect(rows.map((r) => [r.querySelector('th')!.textContent, ...cells(r)])).toEqual([
      ['ceo@kelt.test', 'Groq', '12', '3,400', '1,200'],
      ['ana@kelt.test', 'Ollama', 'estimado5', '800', '640'],
    ]);
    expect(cells(screen.getByTestId('token-totals'))).toEqual(['estimado17', '4,200', '1,840']);
  });

  it('the period asks for that many days; a period without use says so', async () => {
    const { companion } = openDashboard();
    openTab('Tokens');
    await screen.findAllByTestId('token-row');
    fireEvent.click(screen.getByRole('button', { name: '7 días' }));
    expect(await screen.findByText('Sin consumo de tokens en este periodo.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '7 días' })).toHaveAttribute('aria-pressed', 'true');
    expect(companion.calls.map((c) => c.path).filter((p) => p.includes('token-stats'))).toEqual([
      '/api/ceo/token-stats?days=30',
      '/api/ceo/token-stats?days=7',
    ]);
  });
});

describe('analytics', () => {
  it('adds the rows up per day and per endpoint', async () => {
    openDashboard();
    openTab('Analytics');
    const days = await screen.findAllByRole('listitem');
    expect(days.map((d) => d.getAttribute('aria-label'))).toEqual(['2026-12-15: 10 peticiones', '2026-12-16: 10 peticiones']);
    const endpoints = screen.getAllByTestId('endpoint-row');
    expect(endpoints.map((r) => [r.querySelector('th')!.textContent, ...cells(r)])).toEqual([
      ['POST /api/chat/auto', '14', '1', '2'],
      ['GET /api/users', '6', '0', '0'],
    ]);
    expect(cells(screen.getByTestId('endpoint-totals'))).toEqual(['20', '1', '2']);
  });

  it('no requests in the period is said in words', async () => {
    openDashboard({ 'GET /api/analytics?days=30': [200, { days: 30, rows: [], totals: { requests: 0, clientErrors: 0, serverErrors: 0 } }] });
    openTab('Analytics');
    await waitFor(() => expect(screen.getAllByText('Sin peticiones registradas en este periodo.')).toHaveLength(2));
  });
});
