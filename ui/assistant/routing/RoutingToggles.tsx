// The three routing strategy buttons of the top bar (while the AI group is open) and of the narrow
// header's scrolling row. The active one is highlighted and pressed.
import { useI18n } from '../../shell/i18n/I18nProvider';
import type { Language } from '../../shell/i18n/translations';
import './routing.css';
import { setRoutingStrategy, useRoutingStrategy, type RoutingStrategy } from './strategy';

interface StrategyButton {
  strategy: RoutingStrategy;
  label: string;
  note: Record<Language, string>;
  title: Record<Language, string>;
}

const BUTTONS: StrategyButton[] = [
  {
    strategy: 'auto',
    label: '🤖 Auto ',
    note: { 'es-LA': '(Smart)', 'en-US': '(Smart)' },
    title: {
      'es-LA': 'Elige el modelo según la petición y comprime en local las peticiones enormes',
      'en-US': 'Picks the model per request and condenses huge requests locally first',
    },
  },
  {
    strategy: 'max',
    label: '🚀 Max ',
    note: { 'es-LA': '(Premium)', 'en-US': '(Premium)' },
    title: {
      'es-LA': 'Elige el modelo según la petición, sin compresión local',
      'en-US': 'Picks the model per request, without local compression',
    },
  },
  {
    strategy: 'local',
    label: '🔒 Local ',
    note: { 'es-LA': '(Gratis)', 'en-US': '(Free)' },
    title: {
      'es-LA': 'Siempre el modelo configurado',
      'en-US': 'Always the configured model',
    },
  },
];

const GROUP_LABEL: Record<Language, string> = { 'es-LA': 'Estrategia de enrutado', 'en-US': 'Routing strategy' };

export function RoutingToggles({ className = '' }: { className?: string }) {
  const { language } = useI18n();
  const active = useRoutingStrategy();
  return (
    <div className={`kelt-routing ${className}`.trim()} role="group" aria-label={GROUP_LABEL[language]} data-testid="routing-toggles">
      {BUTTONS.map((button) => {
        const on = button.strategy === active;
        return (
          <button
            key={button.strategy}
            type="button"
            className={`kelt-routing-btn kelt-routing-${button.strategy}${on ? ' kelt-routing-active' : ''}`}
            aria-pressed={on}
            title={button.title[language]}
            onClick={() => setRoutingStrategy(button.strategy)}
          >
            {button.label}
            <span className="kelt-routing-note">{button.note[language]}</span>
          </button>
        );
      })}
    </div>
  );
}
