// The chat's heading line of the MCP servers that are active, when there are any.
import { useMcpServers } from '../../assistant/mcp/server_store';
import { useSkillsTexts } from './texts';
import './skills.css';

export function ActiveSkills() {
  const text = useSkillsTexts();
  const active = useMcpServers().filter((server) => server.isActive);
  if (!active.length) return null;
  return (
    <div className="kss-active" data-testid="active-skills">
      <span className="kss-active-label">{text.activeSkills}</span>
      {active.map((server) => (
        <span key={server.id} className="kss-chip" title={server.url}>
          {server.name}
        </span>
      ))}
    </div>
  );
}
