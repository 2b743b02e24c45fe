// The wide window's top bar: home and docs, brand, mode switcher, run group, provider and account.
import { IconButton } from './IconButton';
import { BarChart3, BookOpen, House, LogOut, RefreshCw, Settings } from 'lucide-react';
import { useNavigate } from 'react-router';
import { useLogout } from '../../shell/logout';
import { RoutingToggles } from '../../assistant/routing/RoutingToggles';
import { ModeSwitcher } from './ModeSwitcher';
import { closePreview, openPreview, setMode, useScreen, type ScreenStore } from './screen_store';
import { fill, useTexts } from './texts';
import { useProvider } from './useProvider';

interface TopBarProps {
  store: ScreenStore;
  isCeo: boolean;
  onScan(): void;
}

export function TopBar({ store, isCeo, onScan }: TopBarProps) {
  const text = useTexts();
  const navigate = useNavigate();
  const logout = useLogout();
  const provider = useProvider();
  const preview = useScreen(store, (s) => s.preview);
  const scanning = useScreen(store, (s) => s.scanning);
  const ollama = useScreen(store, (s) => s.ollama.status);
  const aiGroupOpen = useScreen(store, (s) => s.group === 'ai');

  return (
    <header className="kw-topbar">
      <div className="kw-topbar-group">
        <IconButton title={isCeo ? text.ceoDashboardTitle : text.homeTitle} onClick={() => (isCeo ? navigate('/ceo') : store.update(setMode('code')))}>
          <House size={16} />
        </IconButton>
        <IconButton title={text.docsTitle} onClick={() => store.update(setMode('docs'))}>
          <BookOpen size={16} />
        </IconButton>
      </div>

      <div className="kw-brand">
        <img src="/logo.svg" alt="" width={22} height={22} />
        <span>KELT DUZE</span>
      </div>

      <ModeSwitcher store={store} isCeo={isCeo} />

      <div className="kw-run">
        <input
          className="kw-input"
          aria-label={text.addressLabel}
          value={preview.address}
          spellCheck={false}
          onChange={(event) => store.update((s) => ({ ...s, preview: { ...s.preview, address: event.target.value } }))}
          onKeyDown={(event) => event.key === 'Enter' && store.update(openPreview)}
        />
        <button
          type="button"
          className={`kw-btn${preview.open ? ' kw-btn-danger' : ' kw-btn-accent'}`}
          onClick={() => store.update(preview.open ? closePreview : openPreview)}
        >
          {preview.open ? text.closePreview : text.run}
        </button>
      </div>

      <div className="kw-topbar-right">
        {aiGroupOpen && <RoutingToggles />}
        <span className={`kw-dot kw-dot-${ollama}`} title={fill(text.ollamaStatus, { status: ollama })} aria-hidden />
        <span className="kw-provider">{provider.activeRecord.name}</span>
        <span className="kw-model" title={text.modelLabel}>
          {provider.activeRecord.model}
        </span>
        <IconButton title={text.scanTitle} disabled={scanning} aria-busy={scanning} onClick={onScan}>
          <RefreshCw size={16} className={scanning ? 'kw-spin' : undefined} />
        </IconButton>
        <IconButton title={text.analyticsTitle} onClick={() => store.set({ laterDialog: 'analytics' })}>
          <BarChart3 size={16} />
        </IconButton>
        <IconButton title={text.settingsTitle} onClick={() => store.set({ laterDialog: 'settings' })}>
          <Settings size={16} />
        </IconButton>
        <IconButton title={text.logoutTitle} onClick={logout}>
          <LogOut size={16} />
        </IconButton>
      </div>
    </header>
  );
}
