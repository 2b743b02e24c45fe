import { useId, useState } from 'react';
import { CircleHelp } from 'lucide-react';
import { useI18n } from '../../shell/i18n/I18nProvider';
import './hint.css';

const LABEL = { 'es-LA': 'Ayuda', 'en-US': 'Help' } as const;

export function HelpHint({ text }: { text: string }) {
  const { language } = useI18n();
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const [dismissed, setDismissed] = useState(false);
  const id = useId();
  const shown = (hovered || focused) && !dismissed;

  return (
    <span
      className="kelt-hint"
      onMouseEnter={() => {
        setHovered(true);
        setDismissed(false);
      }}
      onMouseLeave={() => setHovered(false)}
    >
      <button
        type="button"
        className="kelt-hint-icon"
        aria-label={LABEL[language]}
        aria-describedby={shown ? id : undefined}
        onFocus={() => {
          setFocused(true);
          setDismissed(false);
        }}
        onBlur={() => setFocused(false)}
        onKeyDown={(e) => {
          if (e.key === 'Escape' && shown) setDismissed(true);
        }}
        onClick={(e) => e.stopPropagation()}
      >
        <CircleHelp size={14} aria-hidden="true" />
      </button>
      {shown && (
        <span role="tooltip" id={id} className="kelt-hint-bubble">
          {text}
        </span>
      )}
    </span>
  );
}
