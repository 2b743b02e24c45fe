// Two-level mode switcher: three categories, each opening its group of modes.
import {
  CalendarClock,
  ChevronLeft,
  Cloud,
  Code,
  Crown,
  MessageSquare,
  Plug,
  Settings,
  Store,
  Users,
  Zap,
  type LucideIcon,
} from 'lucide-react';
import { useNavigate } from 'react-router';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { HelpHint } from './HelpHint';
import { SWITCHER_GROUPS, visibleEntries, type EntryIcon, type SwitcherEntry } from './modes';
import { setMode, toggleBottom, useScreen, type ScreenStore } from './screen_store';
import { THEMES, normalizeTheme } from './themes';
import { THEME_NAMES, useTexts } from './texts';

const ICONS: Record<EntryIcon, LucideIcon> = {
  chat: MessageSquare,
  agents: Users,
  autonomous: CalendarClock,
  supremo: Zap,
  workspace: Code,
  integrations: Plug,
  settings: Settings,
  premium: Cloud,
  store: Store,
  ceo: Crown,
};

export function ModeSwitcher({ store, isCeo }: { store: ScreenStore; isCeo: boolean }) {
  const { language } = useI18n();
  const text = useTexts();
  const navigate = useNavigate();
  const mode = useScreen(store, (s) => s.mode);
  const openGroup = useScreen(store, (s) => s.group);
  const bottomShown = useScreen(store, (s) => s.bottom.shown);
  const theme = useScreen(store, (s) => s.theme);
  const group = SWITCHER_GROUPS.find((g) => g.id === openGroup);

  const pick = (entry: SwitcherEntry) => {
    if (entry.mode) store.update(setMode(entry.mode));
    else if (entry.id === 'mcp') store.set({ laterDialog: 'mcp' });
    else if (entry.id === 'ceo') navigate('/ceo');
  };

  if (!group) {
    return (
      <nav className="kw-switcher" aria-label={text.modesLabel} data-testid="mode-switcher">
        {SWITCHER_GROUPS.map((g) => (
          <button
            key={g.id}
            type="button"
            className={`kw-switch-btn${g.entries.some((e) => e.mode === mode) ? ' kw-switch-current' : ''}`}
            onClick={() => store.set({ group: g.id })}
          >
            {g.label[language]}
          </button>
        ))}
      </nav>
    );
  }

  return (
    <nav className="kw-switcher" aria-label={text.modesLabel} data-testid="mode-switcher">
      <button
        type="button"
        className="kw-icon-btn"
        title={text.backTitle}
        aria-label={text.backTitle}
        onClick={() => store.set({ group: null })}
      >
        <ChevronLeft size={16} />
      </button>
      {visibleEntries(group, isCeo).map((entry) => {
        const Icon = ICONS[entry.icon];
        const active = entry.mode !== undefined && entry.mode === mode;
        return (
          <span key={entry.id} className="kw-switch-item">
            <button
              type="button"
              className={`kw-switch-btn${active ? ' kw-switch-active' : ''}`}
              aria-pressed={entry.mode ? active : undefined}
              onClick={() => pick(entry)}
            >
              <Icon size={14} aria-hidden />
              {entry.label[language]}
            </button>
            <HelpHint text={entry.help[language]} />
          </span>
        );
      })}
      {group.id === 'dev' && mode === 'code' && (
        <button
          type="button"
          className="kw-switch-btn kw-terminal-toggle"
          title={bottomShown ? text.hidePanel : text.showTerminal}
          onClick={() => store.update(toggleBottom)}
        >
          {bottomShown ? '⌄ Terminal' : '⌃ Terminal'}
        </button>
      )}
      {group.id === 'sys' && (
        <span className="kw-switch-item">
          <select
            className="kw-select"
            aria-label={text.themeLabel}
            value={theme}
            onChange={(event) => store.set({ theme: normalizeTheme(event.target.value) })}
          >
            {THEMES.map((value) => (
              <option key={value} value={value}>
                {THEME_NAMES[language][value]}
              </option>
            ))}
          </select>
          <HelpHint text={text.themeHelp} />
        </span>
      )}
    </nav>
  );
}
