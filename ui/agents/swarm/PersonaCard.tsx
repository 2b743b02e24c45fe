import type { Persona } from './personas';
import { PersonaIcon } from './PersonaIcon';

// A button, so the card takes the focus and toggles with Enter or Space like any control.
export function PersonaCard({ persona, selected, activeLabel, onToggle }: { persona: Persona; selected: boolean; activeLabel: string; onToggle(): void }) {
  return (
    <button
      type="button"
      className={`sw-card${selected ? ' sw-card--selected' : ''}`}
      aria-pressed={selected}
      data-testid={`persona-${persona.id}`}
      style={{ ['--persona' as string]: persona.color }}
      onClick={onToggle}
    >
      <span className="sw-card__icon" style={{ background: `${persona.color}33` }}>
        <PersonaIcon name={persona.icon} color={persona.color} />
      </span>
      <span className="sw-card__body">
        <span className="sw-card__name">
          {persona.name}
          {selected && <span className="sw-card__badge">{activeLabel}</span>}
        </span>
        <span className="sw-card__role" style={{ color: persona.color }}>
          {persona.role.toUpperCase()}
        </span>
        <span className="sw-card__desc">{persona.description}</span>
      </span>
    </button>
  );
}
