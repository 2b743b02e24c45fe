import { useState, type FormEvent } from 'react';
import { Eye, EyeOff } from 'lucide-react';
import { Link } from 'react-router';
import { accountApi } from '../../lib/companion';
import { DEFAULT_ROLE, writeSession } from '../../lib/session';
import { AccountLayout, Logo } from './AccountLayout';
import { RecoveryBox } from './RecoveryBox';
import { SignInSequence } from './SignInSequence';
import { refusal, useAccountFlow } from './useAccountFlow';

export const LOGIN_REFUSED = 'Autenticación fallida.';
export const LOGIN_UNREACHABLE = 'Fallo en la sincronización con el núcleo central.';

export function LoginScreen() {
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [showPassword, setShowPassword] = useState(false);
  const [keepSignedIn, setKeepSignedIn] = useState(true);
  const { message: error, working, submit } = useAccountFlow();
  const [recoveryOpen, setRecoveryOpen] = useState(false);
  const [bootRole, setBootRole] = useState<string | null>(null);

  const onSubmit = (e: FormEvent) => {
    e.preventDefault();
    void submit({
      send: () => accountApi.login(email, password),
      read: (reply) => {
        const token = reply.body?.token;
        if (!reply.ok || typeof token !== 'string' || !token) return refusal(reply.body, LOGIN_REFUSED);
        const role = reply.body.user?.role || DEFAULT_ROLE;
        writeSession({ token, role }, keepSignedIn);
        setBootRole(role);
        // The sign-in sequence takes the form's place.
        return { message: '', stayBusy: true };
      },
      unreachable: LOGIN_UNREACHABLE,
    });
  };

  return (
    <AccountLayout backdrop="network" boot={bootRole !== null}>
      {bootRole !== null ? (
        <SignInSequence role={bootRole} />
      ) : (
        <>
          <Logo />
          <h1 className="login-title">
            <span style={{ color: '#00f5d4' }}>KELT</span> <span style={{ color: '#3b82f6' }}>Code</span>
          </h1>
          <p className="account-text">El ecosistema de Inteligencia Artificial fundacional más completo del mercado.</p>
          <form className="account-form" onSubmit={onSubmit}>
            <input
              className="account-input"
              type="email"
              required
              autoComplete="username"
              placeholder="Credencial de Acceso (Email)"
              value={email}
              onChange={(e) => setEmail(e.target.value)}
              disabled={working}
            />
            <div className="password-row">
              <input
                className="account-input"
                type={showPassword ? 'text' : 'password'}
                required
                autoComplete="current-password"
                placeholder="Clave de Seguridad"
                value={password}
                onChange={(e) => setPassword(e.target.value)}
                disabled={working}
              />
              <button
                type="button"
                className="eye-button"
                aria-label={showPassword ? 'Ocultar clave' : 'Mostrar clave'}
                aria-pressed={showPassword}
                onClick={() => setShowPassword((v) => !v)}
              >
                {showPassword ? <EyeOff size={18} /> : <Eye size={18} />}
              </button>
            </div>
            <div className="login-options">
              <label className="keep-signed-in">
                <input
                  type="checkbox"
                  checked={keepSignedIn}
                  onChange={(e) => setKeepSignedIn(e.target.checked)}
                  disabled={working}
                />
                Mantener sesión abierta
              </label>
              <button type="button" className="account-link" onClick={() => setRecoveryOpen(true)}>
                ¿Olvidaste tu clave?
              </button>
            </div>
            {error && (
              <div className="error-box" role="alert">
                {error}
              </div>
            )}
            <button className="account-button" type="submit" disabled={working}>
              {working ? 'Verificando...' : 'Iniciar Ecosistema'}
            </button>
          </form>
          <p className="account-footer">
            ¿Aún no tienes acceso a la matriz? <br />
            <Link to="/register">Crear una cuenta</Link>
          </p>
          {recoveryOpen && <RecoveryBox onClose={() => setRecoveryOpen(false)} />}
        </>
      )}
    </AccountLayout>
  );
}
