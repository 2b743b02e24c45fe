import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ErrorBoundary } from './ErrorBoundary';

function Broken(): never {
  throw new Error('fallo <b>de prueba</b>');
}

describe('ErrorBoundary', () => {
  it('replaces the failed screen with the recovery panel and logs the failure', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const reload = vi.fn();
    vi.stubGlobal('location', { ...window.location, reload });
    render(
      <ErrorBoundary>
        <Broken />
      </ErrorBoundary>,
    );
    expect(screen.getByRole('heading')).toHaveTextContent('⚠️ KELT DUZE sufrió un error inesperado');
    expect(screen.getByText(/Para evitar que la aplicación quedara congelada/)).toHaveTextContent(
      'Para evitar que la aplicación quedara congelada, se detuvo el componente. Podés intentar recargar la ventana (Cmd+R).',
    );
    // The message is shown as text, never as markup.
    expect(screen.getByText('fallo <b>de prueba</b>').tagName).toBe('PRE');
    expect(log.mock.calls.some((c) => c[0] === 'Error capturado por KELT DUZE:' && (c[1] as Error).message === 'fallo <b>de prueba</b>')).toBe(true);
    screen.getByRole('button', { name: '🔄 Recargar Aplicación' }).click();
    expect(reload).toHaveBeenCalledOnce();
    vi.unstubAllGlobals();
  });

  it('shows its children while nothing fails', () => {
    render(
      <ErrorBoundary>
        <p>contenido</p>
      </ErrorBoundary>,
    );
    expect(screen.getByText('contenido')).toBeInTheDocument();
  });
});
