import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderRoutes } from '../test_router';
import { SignInSequence } from './SignInSequence';
import { withEmail } from './routes_with_email';

afterEach(() => {
  vi.useRealTimers();
});

describe('registration', () => {
  it.each(['abc1234', 'abcdefgh', '12345678'])('refuses %s without sending anything', (password) => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    renderRoutes(['/register']);
    const fill = (placeholder: string, value: string) =>
      fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value } });
    fill('Nombre', 'Ana');
    fill('Apellido', 'Pérez');
    fill('Seudónimo (Alias)', 'anap');
    fill('Correo Corporativo / Personal', 'ana@kelt.test');
    fill('Clave Alfanumérica Segura', password);
    fireEvent.click(screen.getByRole('button', { name: 'Crear Cuenta' }));
    expect(screen.getByText('Error: La clave debe tener al menos 8 caracteres, letras y números.')).toBeInTheDocument();
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});

describe('e-mail in the query', () => {
  it.each([
    ['/verify-email', 'ana+pruebas@kelt.test'],
    ['/reset-password', 'josé+1&x=2@kelt.test'],
  ])('%s starts with %s in its field', (route, email) => {
    renderRoutes([withEmail(route, email)]);
    expect(screen.getByPlaceholderText('Email')).toHaveValue(email);
  });
});

describe('sign-in sequence', () => {
  it.each([
    ['CEO', '/ceo'],
    ['USER', '/app'],
    ['ADMIN', '/app'],
  ])('role %s: five lines 700 ms apart, then %s after 1000 ms more', (role, destination) => {
    vi.useFakeTimers();
    const { router } = renderRoutes(['/login'], [
      { path: '/login', element: <SignInSequence role={role} /> },
      { path: '*', element: <p>destino</p> },
    ]);
    const lines = () => screen.queryAllByText(/^> /).map((el) => el.textContent);
    expect(lines()).toEqual([]);
    act(() => vi.advanceTimersByTime(699));
    expect(lines()).toHaveLength(0);
    act(() => vi.advanceTimersByTime(1));
    expect(lines()).toHaveLength(1);
    expect(screen.getByText('_')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1400));
    expect(screen.getByText(`> VERIFICANDO PRIVILEGIOS: [ROL ${role}]`)).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1400));
    expect(lines()).toHaveLength(5);
    expect(screen.queryByText('_')).toBeNull();
    const newest = screen.getByText('> ENLACE ESTABLECIDO. ACCESO CONCEDIDO.');
    expect(newest.className).toContain('boot-line--newest');
    expect(screen.getByText('> INICIALIZANDO NÚCLEO NEURONAL...').className).not.toContain('boot-line--newest');
    act(() => vi.advanceTimersByTime(999));
    expect(router.state.location.pathname).toBe('/login');
    act(() => vi.advanceTimersByTime(1));
    expect(router.state.location.pathname).toBe(destination);
  });

  it('stops its timers when the screen closes', () => {
    vi.useFakeTimers();
    const { router, unmount } = renderRoutes(['/login'], [
      { path: '/login', element: <SignInSequence role="USER" /> },
      { path: '*', element: <p>destino</p> },
    ]);
    unmount();
    act(() => vi.advanceTimersByTime(10000));
    expect(router.state.location.pathname).toBe('/login');
  });
});
