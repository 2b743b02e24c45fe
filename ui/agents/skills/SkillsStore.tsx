// The skills store: the catalogue of MCP servers, searchable and by category, with install and
// uninstall. A full-window overlay; Escape or the close button leaves it.
import { Check, Download, Search, Trash2, X } from 'lucide-react';
import { useRef, useState } from 'react';
import { SKILL_CATEGORIES, SKILLS_CATALOG, type SkillEntry } from '../../assistant/mcp/catalogue';
import { mcpServerStore, useMcpServers } from '../../assistant/mcp/server_store';
import { errorText } from '../../lib/bridge';
import { useFocusTrap } from '../../shell/settings/focus_trap';
import type { DialogProps } from '../../workspace/screen/mode_page_types';
import { useEscapeKey } from '../../workspace/screen/useEscapeKey';
import { filterSkills, type CategoryChoice } from './skill_filter';
import { useSkillsTexts } from './texts';
import './skills.css';

export default function SkillsStore({ onClose }: DialogProps) {
  const text = useSkillsTexts();
  const servers = useMcpServers();
  const [search, setSearch] = useState('');
  const [category, setCategory] = useState<CategoryChoice>('All');
  const [failure, setFailure] = useState('');
  const rootRef = useRef<HTMLDivElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  useFocusTrap(rootRef, searchRef);
  useEscapeKey(onClose);

  const installed = new Set(servers.map((s) => s.id));
  const shown = filterSkills(SKILLS_CATALOG, search, category);

  const toggle = async (entry: SkillEntry) => {
    setFailure('');
    try {
      if (installed.has(entry.id)) await mcpServerStore.removeServer(entry.id);
      else await mcpServerStore.addServer({ id: entry.id, name: entry.name, url: entry.mcpUrl, isActive: true });
    } catch (err) {
      setFailure(`${text.failed} ${errorText(err)}`);
    }
  };

  return (
    <div ref={rootRef} className="kss-root" role="dialog" aria-modal="true" aria-labelledby="kss-title" data-testid="skills-store">
      <header className="kss-head">
        <div>
          <h2 id="kss-title">{text.title}</h2>
          <p className="kss-dim">{text.subtitle}</p>
        </div>
        <button type="button" className="kss-close" title={text.close} aria-label={text.close} onClick={onClose}>
          <X size={20} />
        </button>
      </header>
      <div className="kss-filters">
        <label className="kss-search">
          <Search size={16} aria-hidden />
          <input
            ref={searchRef}
            type="search"
            aria-label={text.search}
            placeholder={text.search}
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
        </label>
        <div className="kss-categories" role="group" aria-label={text.categoriesLabel}>
          {SKILL_CATEGORIES.map(({ value }) => (
            <button
              key={value}
              type="button"
              className={`kss-cat${category === value ? ' kss-cat-on' : ''}`}
              aria-pressed={category === value}
              onClick={() => setCategory(value)}
            >
              {text.categories[value]}
            </button>
          ))}
        </div>
      </div>
      {failure && <p className="kss-error" role="alert">{failure}</p>}
      <div className="kss-grid" data-testid="skills-grid">
        {shown.length === 0 && <p className="kss-dim">{text.noResults}</p>}
        {shown.map((entry) => {
          const isInstalled = installed.has(entry.id);
          return (
            <article
              key={entry.id}
              className={`kss-card${isInstalled ? ' kss-card-on' : ''}`}
              style={{ ['--skill-color' as string]: entry.color }}
              data-testid="skill-card"
              data-skill={entry.id}
              aria-label={entry.name}
            >
              <div className="kss-card-top">
                <span className="kss-icon" aria-hidden>
                  {entry.icon}
                </span>
                <div>
                  <h3>{entry.name}</h3>
                  <span className="kss-category">{text.categories[entry.category]}</span>
                </div>
                {isInstalled && (
                  <span className="kss-badge">
                    <Check size={12} /> {text.installed}
                  </span>
                )}
              </div>
              <p className="kss-desc">{entry.description}</p>
              <button type="button" className={`kss-action${isInstalled ? ' kss-action-remove' : ''}`} onClick={() => void toggle(entry)}>
                {isInstalled ? <Trash2 size={14} /> : <Download size={14} />}
                {isInstalled ? text.uninstall : text.install}
              </button>
            </article>
          );
        })}
      </div>
    </div>
  );
}
