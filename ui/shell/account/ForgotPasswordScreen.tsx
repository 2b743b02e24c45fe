import { useState, type FormEvent } from 'react';
import { Link } from 'react-router';
import { AccountLayout, Logo } from './AccountLayout';
import { useForgotPassword } from './useForgotPassword';

export function ForgotPasswordScreen() {
  const [email, setEmail] = useState('');
  const { message, working, submit } = useForgotPassword();

  const onSubmit = (e: FormEvent) => {
    e.preventDefault();
    void submit(email);
  };

  return (
    <AccountLayout backdrop="network">
      <Logo />
      <form className="account-form" onSubmit={onSubmit}>
        <h1 className="account-title">Recuperación de Acceso</h1>
        <p className="account-text">Ingresa la credencial vinculada a tu ecosistema.</p>
        <input
          className="account-input"
          type="email"
          required
          placeholder="Credencial (Email)"
          value={email}
          onChange={(e) => setEmail(e.target.value)}
          disabled={working}
        />
        {message && <p className="account-message" style={{ color: '#38bdf8' }}>{message}</p>}
        <button className="account-button" type="submit" disabled={working}>
          {working ? 'Inicializando Protocolo...' : 'Solicitar Clave Maestra'}
        </button>
      </form>
      <Link className="account-link" to="/login">
        ← Volver a la Matriz
      </Link>
    </AccountLayout>
  );
}
