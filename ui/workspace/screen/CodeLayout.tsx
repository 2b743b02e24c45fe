// The code mode: explorer, editor column with tabs and the bottom panel, preview and right sidebar.
// Once visible it stays mounted (hidden in other modes) so the editor keeps its unsaved text.
import { lazy, Suspense } from 'react';
import type { EditorProps } from '../editor/editor_api';
import { DiskConflictBar } from '../session/DiskConflictBar';
import { Explorer } from '../session/Explorer';
import { FileNoticeView } from '../session/FileNoticeView';
import { ReviewBar } from '../session/ReviewBar';
import { TabsBar } from '../session/TabsBar';
import type { ProjectSession, SessionState } from '../session/session_api';
import type { TerminalSession } from '../terminal/terminal_session';
import type { ErrorShield } from '../../assistant/error_shield/error_shield';
import { BottomPanel } from './BottomPanel';
import type { CodeHealthSlot } from './code_health_slot';
import { DragHandle } from './DragHandle';
import { EditSelectionBox } from './EditSelectionBox';
import type { EditorAi } from './editor_ai';
import { HoverTip } from '../editor/HoverTip';
import { ErrorShieldBanner } from './ErrorShieldBanner';
import { PreviewPane } from './PreviewPane';
import { RightSidebar } from './RightSidebar';
import { useScreen, type ScreenStore } from './screen_store';
import { useTexts } from './texts';

// CodeMirror is fetched with the workspace's code layout, never by the login screen.
const Editor = lazy(() => import('../editor/Editor'));

export type EditorEvents = Omit<EditorProps, 'vimEnabled'>;

interface CodeLayoutProps {
  store: ScreenStore;
  session: ProjectSession;
  state: SessionState;
  narrow: boolean;
  visible: boolean;
  editorEvents: EditorEvents;
  terminal: TerminalSession;
  codeHealth: CodeHealthSlot;
  shield: ErrorShield;
  editorAi: Pick<EditorAi, 'hoverTips' | 'editSelection'>;
}

export function CodeLayout({ store, session, state, narrow, visible, editorEvents, terminal, codeHealth, shield, editorAi }: CodeLayoutProps) {
  const text = useTexts();
  const vim = useScreen(store, (s) => s.vim);
  const bottom = useScreen(store, (s) => s.bottom);
  const sidebarWidth = useScreen(store, (s) => s.sidebarWidth);
  const preview = useScreen(store, (s) => s.preview);
  const editBoxOpen = useScreen(store, (s) => s.editBoxOpen);

  return (
    <div className="kw-code" hidden={!visible}>
      {visible && !narrow && (
        <div className="kw-explorer-col">
          <Explorer session={session} />
        </div>
      )}
      <div className="kw-editor-col">
        {visible && (
          <div className="kw-tabs-row">
            <TabsBar session={session} />
          </div>
        )}
        <div className="kw-editor-area">
          <Suspense fallback={<div className="kw-loading">{text.loadingEditor}</div>}>
            <div className="kw-editor-host" style={state.fileNotice ? { visibility: 'hidden' } : undefined}>
              <Editor vimEnabled={vim} {...editorEvents} />
            </div>
          </Suspense>
          {visible && <ErrorShieldBanner shield={shield} />}
          {visible && editBoxOpen && <EditSelectionBox ops={editorAi.editSelection} onClose={() => store.set({ editBoxOpen: false })} />}
          {visible && <HoverTip store={editorAi.hoverTips} />}
          {state.fileNotice && (
            <div className="kw-notice-layer">
              <FileNoticeView notice={state.fileNotice} />
            </div>
          )}
          {visible && (state.review?.active || state.diskConflict) && (
            <div className="kw-floating">
              {state.review?.active && <ReviewBar session={session} />}
              {state.diskConflict && <DiskConflictBar session={session} />}
            </div>
          )}
        </div>
        {visible && bottom.shown && (
          <>
            {!narrow && (
              <DragHandle
                kind="bottom"
                size={bottom.height}
                label={text.resizeBottom}
                onResize={(height) => store.update((s) => ({ ...s, bottom: { ...s.bottom, height } }))}
              />
            )}
            <BottomPanel
              store={store}
              narrow={narrow}
              projectPath={state.projectPath}
              terminal={terminal}
              activeFile={state.activeFile}
              codeHealth={codeHealth}
            />
          </>
        )}
      </div>
      {visible && preview.open && (
        <div className="kw-preview-col">
          <PreviewPane
            address={preview.address}
            html={preview.html}
            onRestore={() => store.update((s) => ({ ...s, preview: { ...s.preview, html: null } }))}
          />
        </div>
      )}
      {visible && !narrow && (
        <>
          <DragHandle
            kind="sidebar"
            size={sidebarWidth}
            label={text.resizeSidebar}
            onResize={(width) => store.set({ sidebarWidth: width })}
          />
          <RightSidebar width={sidebarWidth} />
        </>
      )}
    </div>
  );
}
