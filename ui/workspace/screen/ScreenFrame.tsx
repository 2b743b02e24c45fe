// The screen's frame: header (top bar or compact header), the mode's page, the status bar or the
// bottom navigation, the narrow explorer drawer and the screen's own dialogs.
import { lazy, Suspense, useState, type ReactNode } from 'react';
import { useLogout } from '../../shell/logout';
import { Explorer } from '../session/Explorer';
import type { ProjectSession, SessionState } from '../session/session_api';
import { BottomNav } from './BottomNav';
import { ChatPage } from './ChatPage';
import DocsGuide from './DocsGuide';
import { LaterDialog } from './LaterDialog';
import { ModePage } from './ModePage';
import { NarrowHeader } from './NarrowHeader';
import { useScreen, type LaterTopic, type ScreenStore } from './screen_store';
import { StatusBar } from './StatusBar';
import { useTexts } from './texts';
import { TopBar } from './TopBar';
import { NARROW_QUERY, useMediaQuery } from './useMediaQuery';

interface ScreenFrameProps {
  store: ScreenStore;
  session: ProjectSession;
  sessionState: SessionState;
  isCeo: boolean;
  onScan(): void;
  /** The code layout; `visible` false keeps it mounted but hidden. */
  renderCode(visible: boolean, narrow: boolean): ReactNode;
  children?: ReactNode;
}

const SettingsDialog = lazy(() => import('../../shell/settings/SettingsDialog'));
const SkillsStore = lazy(() => import('../../agents/skills/SkillsStore'));

export function ScreenFrame({ store, session, sessionState, isCeo, onScan, renderCode, children }: ScreenFrameProps) {
  const text = useTexts();
  const narrow = useMediaQuery(NARROW_QUERY);
  const mode = useScreen(store, (s) => s.mode);
  const drawerOpen = useScreen(store, (s) => s.drawerOpen);
  const laterDialog = useScreen(store, (s) => s.laterDialog);
  const logout = useLogout();
  const closeDialog = () => store.set({ laterDialog: null });
  // The code layout mounts on its first visit and then stays, so the editor keeps its state.
  const [codeVisited, setCodeVisited] = useState(mode === 'code');
  if (mode === 'code' && !codeVisited) setCodeVisited(true);

  const laterTitles: Record<LaterTopic, string> = {
    mcp: text.laterMcp,
    analytics: text.laterAnalytics,
    settings: text.laterSettings,
  };

  return (
    <div className={`kw-root${narrow ? ' kw-narrow' : ''}`} data-testid="workspace" data-mode={mode}>
      {narrow ? <NarrowHeader store={store} isCeo={isCeo} onScan={onScan} /> : <TopBar store={store} isCeo={isCeo} onScan={onScan} />}
      <main className="kw-main">
        {mode === 'ai' && <ChatPage session={session} narrow={narrow} />}
        {mode === 'docs' && (
          <div className="kw-page">
            <DocsGuide />
          </div>
        )}
        <ModePage mode={mode} narrow={narrow} />
        {codeVisited && renderCode(mode === 'code', narrow)}
      </main>
      {narrow ? (
        <BottomNav store={store} isCeo={isCeo} />
      ) : (
        <StatusBar store={store} session={session} cursor={sessionState.cursor} />
      )}
      {narrow && drawerOpen && (
        <>
          <div className="kw-drawer-overlay" data-testid="drawer-overlay" onClick={() => store.set({ drawerOpen: false })} />
          <aside className="kw-drawer">
            <Explorer session={session} />
          </aside>
        </>
      )}
      <Suspense fallback={null}>
        {laterDialog === 'settings' && <SettingsDialog onClose={closeDialog} onLogout={logout} projectPath={sessionState.projectPath} />}
        {laterDialog === 'mcp' && <SkillsStore onClose={closeDialog} />}
      </Suspense>
      {laterDialog === 'analytics' && <LaterDialog title={laterTitles.analytics} onClose={closeDialog} />}
      {children}
    </div>
  );
}
