// The undo of an agent answer: one click restores what the request changed; files the user
// edited since are named first and undone only on a second, explicit choice.
import { useEffect, useRef, useState } from 'react';
import type { CheckpointRef } from '../checkpoints/checkpoint_file';
import type { CheckpointTexts } from '../checkpoints/texts';
import type { UndoOutcome } from '../checkpoints/undo';
import { relativePath } from '../semantic/index_file';
import './undo.css';

export type UndoAction = (ref: CheckpointRef, confirmed: boolean) => Promise<UndoOutcome>;

type View = { kind: 'idle' } | { kind: 'busy' } | { kind: 'changed'; names: string[] } | { kind: 'error'; text: string };

export function UndoChanges({ checkpoint, onUndo, texts }: { checkpoint: CheckpointRef; onUndo: UndoAction; texts: CheckpointTexts }) {
  const [view, setView] = useState<View>({ kind: 'idle' });
  const warning = useRef<HTMLDivElement>(null);
  // The question grows the bubble below the log's fold: it comes into view.
  useEffect(() => {
    warning.current?.scrollIntoView?.({ block: 'nearest' });
  }, [view.kind]);
  if (checkpoint.undone) return <div className="kc-undo kc-undo-done">{texts.undone}</div>;

  const run = async (confirmed: boolean) => {
    setView({ kind: 'busy' });
    const outcome = await onUndo(checkpoint, confirmed);
    if (outcome.kind === 'changed') setView({ kind: 'changed', names: outcome.paths.map((p) => relativePath(checkpoint.project, p)) });
    else if (outcome.kind === 'failed') setView({ kind: 'error', text: outcome.error });
    else setView({ kind: 'idle' });
  };

  return (
    <div className="kc-undo">
      {view.kind === 'changed' ? (
        <div className="kc-undo-warn" role="alert" ref={warning}>
          <p>{texts.changedSince(view.names)}</p>
          <button type="button" onClick={() => void run(true)}>
            {texts.confirm}
          </button>
          <button type="button" onClick={() => setView({ kind: 'idle' })}>
            {texts.cancel}
          </button>
        </div>
      ) : (
        <button type="button" disabled={view.kind === 'busy'} onClick={() => void run(false)}>
          {view.kind === 'busy' ? texts.undoing : texts.undo}
        </button>
      )}
      {view.kind === 'error' && (
        <div className="kc-undo-error" role="alert">
          {view.text}
        </div>
      )}
    </div>
  );
}
