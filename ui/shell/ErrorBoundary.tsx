import { Component, type ErrorInfo, type ReactNode } from 'react';

interface State {
  error: Error | null;
}

/** Catches a failure while any screen below is drawn and replaces the window with a panel. */
export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  override state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('Error capturado por KELT DUZE:', error, info.componentStack);
  }

  override render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div className="kelt-crash" role="alert">
        <div className="kelt-crash__panel">
          <h1>⚠️ KELT DUZE sufrió un error inesperado</h1>
          <p>
            Para evitar que la aplicación quedara congelada, se detuvo el componente. Podés intentar recargar la
            ventana (Cmd+R).
          </p>
          <pre className="kelt-crash__message">{error.message}</pre>
          <button type="button" className="kelt-crash__reload" onClick={() => window.location.reload()}>
            🔄 Recargar Aplicación
          </button>
        </div>
      </div>
    );
  }
}
