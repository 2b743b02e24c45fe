// Narrow windows: a compact header instead of the top bar.
import { IconButton } from './IconButton';
import { Crown, Menu, Settings } from 'lucide-react';
import { RoutingToggles } from '../../assistant/routing/RoutingToggles';
import { setMode, useScreen, type ScreenStore } from './screen_store';
import { useTexts } from './texts';

export function NarrowHeader({ store, isCeo, onScan }: { store: ScreenStore; isCeo: boolean; onScan(): void }) {
  const text = useTexts();
  const mode = useScreen(store, (s) => s.mode);
  const scanning = useScreen(store, (s) => s.scanning);
  return (
    <>
      <header className="kw-narrow-header" data-testid="narrow-header">
        <IconButton title={text.menu} onClick={() => store.set({ drawerOpen: true })}>
          <Menu size={18} />
        </IconButton>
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
            <IconButton title={text.ceoCenter} onClick={() => store.update(setMode('premium'))}>
              <Crown size={16} />
            </IconButton>
          )}
          <IconButton title={text.settingsTitle} onClick={() => store.set({ laterDialog: 'settings' })}>
            <Settings size={16} />
          </IconButton>
        </div>
      </header>
      <RoutingToggles className="kelt-routing-row" />
    </>
  );
}
