import { useState, type FormEvent } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { accountApi } from '../../lib/companion';
import { AccountLayout, Logo } from './AccountLayout';
import { answerError } from './answer';
import { useTimeouts } from './useTimeouts';

export const RESET_DONE = 'CLAVE MAESTRA ACTUALIZADA. Redirigiendo a la Matriz...';
export const RESET_REFUSED = 'Código incorrecto o expirado.';
export const RESET_UNREACHABLE = 'Error de conexión.';

export function ResetPasswordScreen() {
  const navigate = useNavigate();
  const later = useTimeouts();
  const [params] = useSearchParams();
  const [email, setEmail] = useState(() => params.get('email') ?? '');
  const [code, setCode] = useState('');
  const [newPassword, setNewPassword] = useState('');
  const [message, setMessage] = useState('');
  const [working, setWorking] = useState(false);

  const onSubmit = async (e: FormEvent) => {
    e.preventDefault();
    setMessage('');
    setWorking(true);
    try {
      const reply = await accountApi.resetPassword(email, code, newPassword);
      if (reply.ok) {
        setMessage(RESET_DONE);
        later(() => navigate('/login'), 2000);
      } else {
        setMessage(answerError(reply.body) ?? RESET_REFUSED);
      }
    } catch {
      setMessage(RESET_UNREACHABLE);
    } finally {
      setWorking(false);
    }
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
