// The hover explanation beside the pointer: the word, then "Analizando..." or the model's answer.
import { useSyncExternalStore } from 'react';
import type { HoverTip as Tip } from '../../assistant/inline/hover_explainer';
import type { Store } from '../../assistant/providers/store';

export function HoverTip({ store }: { store: Store<{ tip: Tip | null }> }) {
  const tip = useSyncExternalStore(
    (listener) => store.subscribe(listener),
    () => store.get().tip,
  );
  if (!tip) return null;
  return (
    <div className="kw-hover-tip" role="tooltip" data-testid="hover-tip" style={{ left: tip.x, top: tip.y }}>
      <strong>{tip.word}</strong>
      {tip.text}
    </div>
  );
}
