// Narrow windows: the modes as a bottom navigation bar.
import { useNavigate } from 'react-router';
import type { Mode } from './modes';
import { setMode, toggleBottom, useScreen, type ScreenStore } from './screen_store';
import { useTexts } from './texts';

interface NavItem {
  label: string;
  mode?: Mode;
  ceoOnly?: boolean;
  run?: 'store' | 'term' | 'ceo';
}

const ITEMS: NavItem[] = [
  { label: 'Code', mode: 'code' },
  { label: 'Chat', mode: 'ai' },
  { label: 'Swarm', mode: 'team' },
  { label: 'Supremo', mode: 'supremo' },
  { label: 'Local AI', mode: 'dev' },
  { label: 'Docs', mode: 'docs' },
  { label: 'Store', run: 'store' },
  { label: 'Term', run: 'term' },
  { label: 'CEO', run: 'ceo', ceoOnly: true },
];

export function BottomNav({ store, isCeo }: { store: ScreenStore; isCeo: boolean }) {
  const text = useTexts();
  const navigate = useNavigate();
  const mode = useScreen(store, (s) => s.mode);

  const pick = (item: NavItem) => {
    if (item.mode) store.update(setMode(item.mode));
    else if (item.run === 'store') store.set({ laterDialog: 'mcp' });
    else if (item.run === 'term') store.update((s) => toggleBottom(setMode('code')(s)));
    else if (item.run === 'ceo') navigate('/ceo');
  };

  return (
    <nav className="kw-bottom-nav" data-testid="bottom-nav" aria-label={text.bottomNavLabel}>
      {ITEMS.filter((item) => isCeo || !item.ceoOnly).map((item) => (
        <button
          key={item.label}
          type="button"
          className={`kw-nav-btn${item.mode === mode ? ' kw-nav-active' : ''}`}
          aria-pressed={item.mode ? item.mode === mode : undefined}
          onClick={() => pick(item)}
        >
          {item.label}
        </button>
      ))}
    </nav>
  );
}
