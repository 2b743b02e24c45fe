// Narrow windows: a compact header instead of the top bar.
import { Crown, Menu, Settings } from 'lucide-react';
import { setMode, useScreen, type ScreenStore } from './screen_store';
import { useTexts } from './texts';

export function NarrowHeader({ store, isCeo, onScan }: { store: ScreenStore; isCeo: boolean; onScan(): void }) {
  const text = useTexts();
  const mode = useScreen(store, (s) => s.mode);
  const scanning = useScreen(store, (s) => s.scanning);
  return (
    <header className="kw-narrow-header" data-testid="narrow-header">
      <button type="button" className="kw-icon-btn" title={text.menu} aria-label={text.menu} onClick={() => store.set({ drawerOpen: true })}>
        <Menu size={18} />
      </button>
      <div className="kw-brand">
        <img src="/logo.svg" alt="" width={20} height={20} />
        <span>KELT</span>
      </div>
      <div className="kw-narrow-actions">
        {(mode === 'code' || mode === 'ai') && (
          <button type="button" className="kw-btn kw-btn-accent" disabled={scanning} onClick={onScan}>
            {scanning ? text.scanning : text.scanShort}
          </button>
        )}
        {isCeo && (
          <button
            type="button"
            className="kw-icon-btn"
            title={text.ceoCenter}
            aria-label={text.ceoCenter}
            onClick={() => store.update(setMode('premium'))}
          >
            <Crown size={16} />
          </button>
        )}
        <button
          type="button"
          className="kw-icon-btn"
          title={text.settingsTitle}
          aria-label={text.settingsTitle}
          onClick={() => store.set({ laterDialog: 'settings' })}
        >
          <Settings size={16} />
        </button>
      </div>
    </header>
  );
}
