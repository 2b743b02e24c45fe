import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { STORAGE_KEYS } from '../../lib/storage_keys';
import { I18nProvider } from '../../shell/i18n/I18nProvider';
import WorkspaceScreen from '../WorkspaceScreen';

vi.mock('../session/session_host', async () => {
  const { fakeHost, fileNode } = await import('../session/test_doubles');
  const { DEFAULT_PROJECT_FOLDER } = await import('../session/project_session');
  const project = `/home/ana/${DEFAULT_PROJECT_FOLDER}`;
  const file = `${project}/main.ts`;
  return { bridgeSessionHost: () => fakeHost({ trees: { [project]: [fileNode(file)] }, files: { [file]: 'export {};' } }) };
});
vi.mock('./ollama_probe', () => ({
  probeLocalOllama: async () => ({ status: 'offline', models: [] }),
}));

function renderScreen(state?: unknown) {
  const router = createMemoryRouter([{ path: '/app', element: <WorkspaceScreen /> }], {
    initialEntries: [{ pathname: '/app', state }],
  });
  return render(
    <I18nProvider>
      <RouterProvider router={router} />
    </I18nProvider>,
  );
}

beforeEach(() => {
  // jsdom has no layout; the palette's list measures itself and scrolls its selection into view.
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  Element.prototype.scrollIntoView ??= () => {};
  localStorage.setItem(STORAGE_KEYS.onboardingCompleted, 'true');
});

afterEach(() => {
  vi.unstubAllGlobals();
  document.body.removeAttribute('data-theme');
});

describe('workspace screen', () => {
  it.each([
    ['garbage', 'not json', { height: '270px', width: '320px' }],
    ['stored sizes', '{"bottomHeight":400,"bottomShown":true,"sidebarWidth":500}', { height: '400px', width: '500px' }],
    ['sizes out of range', '{"bottomHeight":9,"bottomShown":true,"sidebarWidth":9000}', { height: '120px', width: '800px' }],
  ])('code layout with %s in storage', async (_case, stored, sizes) => {
    localStorage.setItem(STORAGE_KEYS.layout, stored);
    renderScreen({ mode: 'code' });
    expect(await screen.findByTestId('bottom-panel')).toHaveStyle({ height: sizes.height });
    expect(screen.getByTestId('right-sidebar')).toHaveStyle({ width: sizes.width });
  });

  it('a hidden bottom panel stays hidden after a reload', async () => {
    localStorage.setItem(STORAGE_KEYS.layout, '{"bottomHeight":300,"bottomShown":false,"sidebarWidth":320}');
    renderScreen({ mode: 'code' });
    await screen.findByTestId('right-sidebar');
    expect(screen.queryByTestId('bottom-panel')).toBeNull();
  });

  it.each([
    ['light', 'light'],
    ['cyberpunk', 'cyberpunk'],
    ['neon', 'dark'],
    [null, 'dark'],
  ])('stored theme %s starts as %s', async (stored, theme) => {
    if (stored) localStorage.setItem(STORAGE_KEYS.theme, stored);
    renderScreen();
    await screen.findByTestId('workspace');
    expect(document.body).toHaveAttribute('data-theme', theme);
    expect(localStorage.getItem(STORAGE_KEYS.theme)).toBe(theme);
  });

  it.each([
    [undefined, 'Chat Asistente'],
  ])('navigation state %j shows %s', async (state, heading) => {
    renderScreen(state);
    expect(await screen.findByRole('heading', { name: heading })).toBeInTheDocument();
  });

  it.each(['team', 'premium', 'autonomous', 'dev', 'supremo', 'integrations'])('navigation state to mode %s mounts its page', async (mode) => {
    renderScreen({ mode });
    // A page's chunk is transformed on its first import here: that can take a few seconds.
    expect(await screen.findByTestId(`mode-page-${mode}`, {}, { timeout: 8000 })).toBeInTheDocument();
  });

  it.each([
    [false, true],
    [true, false],
  ])('onboarding done %s → wizard shown %s', async (done, shown) => {
    if (!done) localStorage.removeItem(STORAGE_KEYS.onboardingCompleted);
    renderScreen();
    await screen.findByTestId('workspace');
    expect(screen.queryByTestId('first-run-wizard') !== null).toBe(shown);
  });

  it.each([
    [true, ['narrow-header', 'bottom-nav'], ['status-bar', 'mode-switcher']],
    [false, ['status-bar', 'mode-switcher'], ['narrow-header', 'bottom-nav']],
  ])('narrow window %s', async (narrow, present, absent) => {
    vi.stubGlobal('matchMedia', (query: string) => ({
      matches: narrow && query.includes('768'),
      addEventListener: () => {},
      removeEventListener: () => {},
    }));
    renderScreen();
    await screen.findByTestId('workspace');
    for (const id of present) expect(screen.getByTestId(id)).toBeInTheDocument();
    for (const id of absent) expect(screen.queryByTestId(id)).toBeNull();
  });

  it('the status bar shows the cursor and the language', async () => {
    renderScreen({ mode: 'code' });
    expect(await screen.findByTestId('status-cursor')).toHaveTextContent('Ln 1, Col 1');
    expect(screen.getByTestId('status-lang')).toHaveTextContent('TSX ▲');
  });

  it('Ctrl+K opens the palette without a file and the edit box with one; Escape closes the box', async () => {
    renderScreen({ mode: 'code' });
    const entry = await screen.findByText('main.ts');
    fireEvent.keyDown(window, { key: 'k', ctrlKey: true });
    expect(screen.getByTestId('palette-backdrop')).toBeInTheDocument();
    expect(screen.queryByText('⚡ EDITAR SELECCIÓN (Cmd + K)')).toBeNull();
    fireEvent.keyDown(window, { key: 'k', ctrlKey: true });
    expect(screen.queryByTestId('palette-backdrop')).toBeNull();
    fireEvent.click(entry);
    await screen.findByRole('tab', { name: /main\.ts/ });
    fireEvent.keyDown(window, { key: 'k', ctrlKey: true });
    expect(await screen.findByText('⚡ EDITAR SELECCIÓN (Cmd + K)')).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByText('⚡ EDITAR SELECCIÓN (Cmd + K)')).toBeNull();
  });
});
