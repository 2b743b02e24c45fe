import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderRoutes } from '../test_router';

// The service's answer to the one request a screen sends.
function answer(status: number, body: unknown) {
  vi.spyOn(globalThis, 'fetch').mockImplementation(async () => {
    const text = JSON.stringify(body);
    return { ok: status >= 200 && status < 300, status, text: async () => text } as Response;
  });
}

const fill = (placeholder: string, value: string) =>
  fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value } });

// Each form screen: its route, how it is filled and sent, and its own texts.
const SCREENS = {
  register: {
    route: '/register',
    send: () => {
      fill('Nombre', 'Ana');
      fill('Apellido', 'Pérez');
      fill('Seudónimo (Alias)', 'anap');
      fill('Correo Corporativo / Personal', 'ana+1@kelt.test');
      fill('Clave Alfanumérica Segura', 'clave1234');
      fireEvent.click(screen.getByRole('button', { name: 'Crear Cuenta' }));
    },
    busy: 'Creando...',
  },
  verify: {
    route: '/verify-email?email=ana%40kelt.test',
    send: () => {
      fill('0 0 0 0 0 0', '123456');
      fireEvent.click(screen.getByRole('button', { name: 'Confirmar Identidad' }));
    },
    busy: 'Validando...',
  },
  reset: {
    route: '/reset-password?email=ana%40kelt.test',
    send: () => {
      fill('Código de 6 dígitos', '123456');
      fill('Nueva Clave Maestra', 'nueva1234');
      fireEvent.click(screen.getByRole('button', { name: 'Confirmar Clave' }));
    },
    busy: 'Aplicando...',
  },
  forgot: {
    route: '/forgot-password',
    send: () => {
      fill('Credencial (Email)', 'ana+1@kelt.test');
      fireEvent.click(screen.getByRole('button', { name: 'Solicitar Clave Maestra' }));
    },
    busy: 'Inicializando Protocolo...',
  },
  login: {
    route: '/login',
    send: () => {
      fill('Credencial de Acceso (Email)', 'ana@kelt.test');
      fill('Clave de Seguridad', 'clave1234');
      fireEvent.click(screen.getByRole('button', { name: 'Iniciar Ecosistema' }));
    },
    busy: 'Verificando...',
  },
};

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function submit(name: keyof typeof SCREENS) {
  const { router } = renderRoutes([SCREENS[name].route]);
  SCREENS[name].send();
  expect(screen.getByRole('button', { name: SCREENS[name].busy })).toBeDisabled();
  await act(() => vi.advanceTimersByTimeAsync(0));
  return router;
}

describe('account form round trip', () => {
  it.each([
    ['register', 201, {}, 'Cuenta creada. Revisa tu correo para verificar.', 2000, '/verify-email?email=ana%2B1%40kelt.test'],
    ['verify', 200, {}, 'IDENTIDAD CONFIRMADA. Redirigiendo...', 2000, '/login'],
    ['reset', 200, {}, 'CLAVE MAESTRA ACTUALIZADA. Redirigiendo a la Matriz...', 2000, '/login'],
    ['forgot', 200, { message: 'Si la cuenta existe, llegará un código.' }, 'Si la cuenta existe, llegará un código.', 3000, '/reset-password?email=ana%2B1%40kelt.test'],
    ['forgot', 200, {}, 'Protocolo de recuperación enviado.', 3000, '/reset-password?email=ana%2B1%40kelt.test'],
  ] as const)('%s accepted (%i %j): "%s", then after %i ms %s', async (name, status, body, text, pause, destination) => {
    answer(status, body);
    const router = await submit(name);
    expect(screen.getByText(text)).toBeInTheDocument();
    const start = router.state.location;
    await act(() => vi.advanceTimersByTimeAsync(pause - 1));
    expect(router.state.location).toBe(start);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(router.state.location.pathname + router.state.location.search).toBe(destination);
  });

  it.each([
    ['register', 409, { error: 'El correo ya está registrado.' }, 'El correo ya está registrado.', 'Crear Cuenta'],
    ['register', 500, {}, 'Error al crear la cuenta.', 'Crear Cuenta'],
    ['verify', 400, { error: 'Código caducado.' }, 'Código caducado.', 'Confirmar Identidad'],
    ['verify', 400, { error: '' }, 'Código incorrecto.', 'Confirmar Identidad'],
    ['reset', 400, {}, 'Código incorrecto o expirado.', 'Confirmar Clave'],
    ['forgot', 429, { message: 'Espera un momento.' }, 'Espera un momento.', 'Solicitar Clave Maestra'],
    ['forgot', 500, { error: 'x' }, 'Protocolo de recuperación enviado.', 'Solicitar Clave Maestra'],
    ['login', 401, { error: 'Credenciales inválidas.' }, 'Credenciales inválidas.', 'Iniciar Ecosistema'],
    ['login', 401, {}, 'Autenticación fallida.', 'Iniciar Ecosistema'],
    ['login', 200, { user: { role: 'USER' } }, 'Autenticación fallida.', 'Iniciar Ecosistema'],
  ] as const)('%s refused (%i %j): "%s", the form usable again, no redirect', async (name, status, body, text, button) => {
    answer(status, body);
    const router = await submit(name);
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: button })).toBeEnabled();
    const start = router.state.location;
    await act(() => vi.advanceTimersByTimeAsync(10000));
    expect(router.state.location).toBe(start);
    expect(localStorage.length + sessionStorage.length).toBe(0);
  });

  it('a login answer with a token stores the session and hands over to the sign-in sequence', async () => {
    answer(200, { token: 't1', user: { role: 'CEO' } });
    await submit('login');
    expect(screen.getByTestId('boot-view')).toBeInTheDocument();
    expect([localStorage.getItem('kelt_token'), localStorage.getItem('kelt_role')]).toEqual(['t1', 'CEO']);
  });
});
