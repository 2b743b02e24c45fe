import { useState, type FormEvent } from 'react';
import { useForgotPassword } from './useForgotPassword';

/** The login screen's layer for a forgotten password. */
export function RecoveryBox({ onClose }: { onClose: () => void }) {
  const [email, setEmail] = useState('');
  const { message, working, submit } = useForgotPassword();

  const onSubmit = (e: FormEvent) => {
    e.preventDefault();
    void submit(email);
  };

  return (
    <div className="recovery-layer" role="dialog" aria-labelledby="recovery-title">
      <form className="account-form" onSubmit={onSubmit}>
        <h2 id="recovery-title" className="account-title">Recuperación de Acceso</h2>
        <p className="account-text">Ingresa tu correo para recibir el código de validación.</p>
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
          {working ? 'Enviando...' : 'Solicitar Clave Maestra'}
        </button>
        <button type="button" className="account-link" onClick={onClose}>
          ← Volver
        </button>
      </form>
    </div>
  );
}
