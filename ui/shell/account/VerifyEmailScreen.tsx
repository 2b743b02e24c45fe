import { useState, type FormEvent } from 'react';
import { useSearchParams } from 'react-router';
import { accountApi } from '../../lib/companion';
import { AccountLayout, Logo } from './AccountLayout';
import { acceptedOr, CONFIRMATION_PAUSE_MS, useAccountFlow } from './useAccountFlow';

export const VERIFIED = 'IDENTIDAD CONFIRMADA. Redirigiendo...';
export const WRONG_CODE = 'Código incorrecto.';
export const VERIFY_UNREACHABLE = 'Error conectando al servidor de seguridad.';

export function VerifyEmailScreen() {
  const [params] = useSearchParams();
  const [email, setEmail] = useState(() => params.get('email') ?? '');
  const [code, setCode] = useState('');
  const { message, working, submit } = useAccountFlow();

  const onSubmit = (e: FormEvent) => {
    e.preventDefault();
    void submit({
      send: () => accountApi.verifyEmail(email, code),
      read: acceptedOr({ message: VERIFIED, redirect: { to: '/login', afterMs: CONFIRMATION_PAUSE_MS } }, WRONG_CODE),
      unreachable: VERIFY_UNREACHABLE,
    });
  };

  return (
    <AccountLayout backdrop="rising">
      <Logo />
      <form className="account-form" onSubmit={onSubmit}>
        <h1 className="account-title">Autenticación de Terminal</h1>
        <p className="account-text">Revisa tu correo corporativo. Ingresa el código dinámico de 6 dígitos para acceder.</p>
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
          className="account-input code-input"
          type="text"
          inputMode="numeric"
          autoComplete="one-time-code"
          required
          maxLength={6}
          placeholder="0 0 0 0 0 0"
          value={code}
          onChange={(e) => setCode(e.target.value)}
          disabled={working}
        />
        {message && <p className="account-message" style={{ color: '#a855f7' }}>{message}</p>}
        <button className="account-button" type="submit" disabled={working}>
          {working ? 'Validando...' : 'Confirmar Identidad'}
        </button>
      </form>
    </AccountLayout>
  );
}
