// The section states every part of the dashboard shares: loading, failure with a retry, and the
// outcome of a change.
import type { ReactNode } from 'react';
import { useI18n } from '../i18n/I18nProvider';
import { failureText } from './failure_text';
import type { Remote } from './useRemote';

export function Loading() {
  const { t } = useI18n();
  return (
    <p className="ka-state" role="status">
      {t('ceo.loading')}
    </p>
  );
}

export function Failure({ error, onRetry }: { error: unknown; onRetry?: () => void }) {
  const { t } = useI18n();
  return (
    <div className="ka-failure" role="alert">
      <span>{failureText(error, t)}</span>
      {onRetry && (
        <button type="button" className="kw-btn" onClick={onRetry}>
          {t('ceo.retry')}
        </button>
      )}
    </div>
  );
}

export function Success({ children }: { children: ReactNode }) {
  return (
    <p className="ka-success" role="status">
      {children}
    </p>
  );
}

/** The loaded data through `children`, or the loading or failure state in its place. */
export function RemoteView<T>({ remote, onRetry, children }: { remote: Remote<T>; onRetry: () => void; children: (data: T) => ReactNode }) {
  if (remote.status === 'loading') return <Loading />;
  if (remote.status === 'failed') return <Failure error={remote.error} onRetry={onRetry} />;
  return <>{children(remote.data)}</>;
}

/** A change's outcome: nothing yet, a success text, or the failure. */
export type Outcome = { kind: 'none' } | { kind: 'done'; text: string } | { kind: 'failed'; error: unknown };
export const NO_OUTCOME: Outcome = { kind: 'none' };

export function OutcomeView({ outcome }: { outcome: Outcome }) {
  if (outcome.kind === 'done') return <Success>{outcome.text}</Success>;
  if (outcome.kind === 'failed') return <Failure error={outcome.error} />;
  return null;
}
