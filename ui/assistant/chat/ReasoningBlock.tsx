import { useState } from 'react';
import { chatTexts } from './chat_texts';

export function ReasoningBlock({ text }: { text: string }) {
  const [open, setOpen] = useState(false);
  return (
    <div className="kc-reasoning">
      <button type="button" className="kc-reasoning-head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span>{chatTexts.reasoning(text.length)}</span>
        <span>{open ? chatTexts.hideReasoning : chatTexts.showReasoning}</span>
      </button>
      {open && <div className="kc-reasoning-text">{text}</div>}
    </div>
  );
}
