import { useState, type FormEvent } from 'react';
import { Link } from 'react-router';
import { accountApi } from '../../lib/companion';
import { isAcceptablePassword } from '../../lib/password';
import { AccountLayout, Logo } from './AccountLayout';
import { withEmail } from './routes_with_email';
import { acceptedOr, CONFIRMATION_PAUSE_MS, useAccountFlow } from './useAccountFlow';

export const WEAK_PASSWORD = 'Error: La clave debe tener al menos 8 caracteres, letras y números.';
export const REGISTERED = 'Cuenta creada. Revisa tu correo para verificar.';
export const REGISTER_REFUSED = 'Error al crear la cuenta.';
export const CONNECTION_ERROR = 'Error de conexión.';

export function RegisterScreen() {
  const [firstName, setFirstName] = useState('');
  const [lastName, setLastName] = useState('');
  const [pseudonym, setPseudonym] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const { message, working, submit, show } = useAccountFlow();

  const onSubmit = (e: FormEvent) => {
    e.preventDefault();
    if (!isAcceptablePassword(password)) {
      show(WEAK_PASSWORD);
      return;
    }
    void submit({
      send: () => accountApi.register({ email, password, firstName, lastName, pseudonym }),
      read: acceptedOr({ message: REGISTERED, redirect: { to: withEmail('/verify-email', email), afterMs: CONFIRMATION_PAUSE_MS } }, REGISTER_REFUSED),
      unreachable: CONNECTION_ERROR,
    });
  };

  const field = (placeholder: string, value: string, set: (v: string) => void, type = 'text', autoComplete?: string) => (
    <input
      className="account-input"
      type={type}
      required
      placeholder={placeholder}
      aria-label={placeholder}
      autoComplete={autoComplete}
      value={value}
      onChange={(e) => set(e.target.value)}
      disabled={working}
    />
  );

  return (
    <AccountLayout backdrop="drifting">
      <Logo />
      <form className="account-form" onSubmit={onSubmit}>
        <h1 className="account-title">Inicializar Cuenta</h1>
        <div className="field-pair">
          {field('Nombre', firstName, setFirstName, 'text', 'given-name')}
          {field('Apellido', lastName, setLastName, 'text', 'family-name')}
        </div>
        {field('Seudónimo (Alias)', pseudonym, setPseudonym, 'text', 'nickname')}
        {field('Correo Corporativo / Personal', email, setEmail, 'email', 'email')}
        {field('Clave Alfanumérica Segura', password, setPassword, 'password', 'new-password')}
        {message && <p className="account-message" style={{ color: '#4ade80' }}>{message}</p>}
        <button className="account-button" type="submit" disabled={working}>
          {working ? 'Creando...' : 'Crear Cuenta'}
        </button>
      </form>
      <Link className="account-link" to="/login">
        ¿Ya tienes cuenta? Ingresar
      </Link>
    </AccountLayout>
  );
}
