import { useState, type FormEvent } from 'react';
import { useSearchParams } from 'react-router';
import { accountApi } from '../../lib/companion';
import { AccountLayout, Logo } from './AccountLayout';
import { acceptedOr, CONFIRMATION_PAUSE_MS, useAccountFlow } from './useAccountFlow';

export const RESET_DONE = 'CLAVE MAESTRA ACTUALIZADA. Redirigiendo a la Matriz...';
export const RESET_REFUSED = 'Código incorrecto o expirado.';
export const RESET_UNREACHABLE = 'Error de conexión.';

export function ResetPasswordScreen() {
  const [params] = useSearchParams();
  const [email, setEmail] = useState(() => params.get('email') ?? '');
  const [code, setCode] = useState('');
  const [newPassword, setNewPassword] = useState('');
  const { message, working, submit } = useAccountFlow();

  const onSubmit = (e: FormEvent) => {
    e.preventDefault();
    void submit({
      send: () => accountApi.resetPassword(email, code, newPassword),
      read: acceptedOr({ message: RESET_DONE, redirect: { to: '/login', afterMs: CONFIRMATION_PAUSE_MS } }, RESET_REFUSED),
      unreachable: RESET_UNREACHABLE,
    });
  };

  return (
    <AccountLayout backdrop="falling">
      <Logo />
      <form className="account-form" onSubmit={onSubmit}>
        <h1 className="account-title">Establecer Nueva Clave</h1>
        <input
          className="account-input"
          type="email"
          required
          placeholder="Email"
          value={email}
          onChange={(e) => setEmail(e.target.value)}
          disabled={working}
        />
        <input
          className="account-input"
          type="text"
          inputMode="numeric"
          autoComplete="one-time-code"
          required
          maxLength={6}
          placeholder="Código de 6 dígitos"
          value={code}
          onChange={(e) => setCode(e.target.value)}
          disabled={working}
        />
        <input
          className="account-input"
          type="password"
          required
          autoComplete="new-password"
          placeholder="Nueva Clave Maestra"
          value={newPassword}
          onChange={(e) => setNewPassword(e.target.value)}
          disabled={working}
        />
        {message && <p className="account-message" style={{ color: '#38bdf8' }}>{message}</p>}
        <button className="account-button" type="submit" disabled={working}>
          {working ? 'Aplicando...' : 'Confirmar Clave'}
        </button>
      </form>
    </AccountLayout>
  );
}
