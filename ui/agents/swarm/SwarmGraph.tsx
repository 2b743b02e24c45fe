import { HelpHint } from '../../workspace/screen/HelpHint';
import { ORBIT_RADIUS, orbitPosition } from './geometry';
import type { Persona } from './personas';
import { PersonaIcon } from './PersonaIcon';

const SIZE = 2 * ORBIT_RADIUS + 140;
const CENTER = SIZE / 2;

export function SwarmGraph({ personas, running, label, help }: { personas: readonly Persona[]; running: boolean; label: string; help: string }) {
  return (
    <div className="sw-graph" style={{ width: SIZE, height: SIZE }} data-testid="swarm-graph">
      <svg className="sw-graph__lines" width={SIZE} height={SIZE} aria-hidden="true">
        {personas.map((p, i) => {
          const at = orbitPosition(i, personas.length);
          return (
            <line
              key={p.id}
              className={running ? 'sw-line sw-line--running' : 'sw-line'}
              x1={CENTER}
              y1={CENTER}
              x2={CENTER + at.x}
              y2={CENTER + at.y}
              stroke={p.color}
              strokeWidth={2}
              strokeDasharray="4"
            />
          );
        })}
      </svg>
      <div className="sw-node sw-node--center" style={{ left: CENTER, top: CENTER }}>
        <span>{label}</span>
        <HelpHint text={help} />
      </div>
      {personas.map((p, i) => {
        const at = orbitPosition(i, personas.length);
        return (
          <div
            key={p.id}
            className="sw-node"
            data-testid={`orbit-${p.id}`}
            data-x={at.x.toFixed(1)}
            data-y={at.y.toFixed(1)}
            style={{ left: CENTER + at.x, top: CENTER + at.y, color: p.color, borderColor: p.color }}
          >
            <PersonaIcon name={p.icon} color={p.color} size={16} />
            <span>{p.name}</span>
          </div>
        );
      })}
    </div>
  );
}
