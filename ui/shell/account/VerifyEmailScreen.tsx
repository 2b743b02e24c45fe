import { useState, type FormEvent } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { accountApi } from '../../lib/companion';
import { AccountLayout, Logo } from './AccountLayout';
import { answerError } from './answer';
import { useTimeouts } from './useTimeouts';

export const VERIFIED = 'IDENTIDAD CONFIRMADA. Redirigiendo...';
export const WRONG_CODE = 'Código incorrecto.';
export const VERIFY_UNREACHABLE = 'Error conectando al servidor de seguridad.';

export function VerifyEmailScreen() {
  const navigate = useNavigate();
  const later = useTimeouts();
  const [params] = useSearchParams();
  const [email, setEmail] = useState(() => params.get('email') ?? '');
  const [code, setCode] = useState('');
  const [message, setMessage] = useState('');
  const [working, setWorking] = useState(false);

  const onSubmit = async (e: FormEvent) => {
    e.preventDefault();
    setMessage('');
    setWorking(true);
    try {
      const reply = await accountApi.verifyEmail(email, code);
      if (reply.ok) {
        setMessage(VERIFIED);
        later(() => navigate('/login'), 2000);
      } else {
        setMessage(answerError(reply.body) ?? WRONG_CODE);
      }
    } catch {
      setMessage(VERIFY_UNREACHABLE);
    } finally {
      setWorking(false);
    }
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
