import { useEffect, useState } from 'react';
import { ADMIN_ROLE } from '../../lib/session';
import { useDelayedRedirect } from './useAccountFlow';
import { useTimeouts } from './useTimeouts';

export const LINE_INTERVAL_MS = 700;
export const FINAL_PAUSE_MS = 1000;

export function sequenceLines(role: string): string[] {
  return [
    '> INICIALIZANDO NÚCLEO NEURONAL...',
    '> AUTENTICANDO FIRMA DIGITAL...',
    `> VERIFICANDO PRIVILEGIOS: [ROL ${role}]`,
    '> CONECTANDO CON MODELOS FUNDACIONALES...',
    '> ENLACE ESTABLECIDO. ACCESO CONCEDIDO.',
  ];
}

export function destinationFor(role: string): string {
  return role === ADMIN_ROLE ? '/ceo' : '/app';
}

/** The boot view played after a successful login: five lines, then the workspace or dashboard. */
export function SignInSequence({ role }: { role: string }) {
  const later = useTimeouts();
  const redirectLater = useDelayedRedirect();
  const [shown, setShown] = useState(0);
  const lines = sequenceLines(role);

  useEffect(() => {
    for (let i = 1; i <= lines.length; i++) later(() => setShown(i), i * LINE_INTERVAL_MS);
    redirectLater({ to: destinationFor(role), afterMs: lines.length * LINE_INTERVAL_MS + FINAL_PAUSE_MS, replace: true });
    // Played once per login.
  }, []);

  return (
    <div className="boot-view" data-testid="boot-view">
      <div className="boot-ring" aria-hidden="true" />
      <div className="boot-console" role="log">
        {lines.slice(0, shown).map((line, i) => {
          const newest = i === shown - 1;
          return (
            <div key={line} className={newest ? 'boot-line boot-line--newest' : 'boot-line'}>
              <span className="boot-mark" aria-hidden="true">{newest ? '✓' : '$'}</span>
              {line}
            </div>
          );
        })}
        {shown < lines.length && <span className="boot-cursor">_</span>}
      </div>
    </div>
  );
}
