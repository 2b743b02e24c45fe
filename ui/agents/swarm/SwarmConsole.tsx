import { useEffect, useRef } from 'react';
import type { LogEntry } from './swarm_run';

export function SwarmConsole({ log, emptyText, label }: { log: readonly LogEntry[]; emptyText: string; label: string }) {
  const end = useRef<HTMLDivElement>(null);
  // A block body: newer browsers return a promise from scrollIntoView, which must not become the cleanup.
  useEffect(() => {
    end.current?.scrollIntoView?.({ block: 'end' });
  }, [log]);
  return (
    <div className="sw-console" role="log" aria-label={label} data-testid="swarm-console">
      {log.length === 0 && <div className="sw-console__empty">{emptyText}</div>}
      {log.map((entry, i) => (
        <div key={i} className="sw-console__line" data-testid="swarm-entry">
          <span className="sw-console__agent" style={{ color: entry.color }}>
            [{entry.agent}]
          </span>{' '}
          <span className="sw-console__msg">{entry.msg}</span>
        </div>
      ))}
      <div ref={end} />
    </div>
  );
}
