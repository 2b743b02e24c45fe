// The workspace behind "/app": one project session framed by the bars, panels and dialogs.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useLocation } from 'react-router';
import { ApprovalDialog } from '../assistant/chat/ApprovalDialog';
import { ChatSessionContext, createChatSession } from '../assistant/chat/chat_session';
import { projectOpenedText } from '../assistant/chat/project_message';
import { createErrorShield } from '../assistant/error_shield/error_shield';
import { providerEndpoints } from '../assistant/providers/endpoints';
import { initProviders } from '../assistant/providers/startup';
import { bridgeIndexHost, createSemanticIndex } from '../assistant/semantic';
import { wireProviderEffects } from '../assistant/providers/setup_provider';
import { spawnZsh } from '../lib/bridge';
import { isAdminSession, readSession } from '../lib/session';
import { readKey, STORAGE_KEYS } from '../lib/storage_keys';
import type { FileNode } from '../lib/types';
import { useI18n } from '../shell/i18n/I18nProvider';
import type { EditorHandle } from './editor/editor_api';
import { createProjectSession } from './session/project_session';
import type { ProjectSession } from './session/session_api';
import { bridgeSessionHost } from './session/session_host';
import { UnsavedDialog } from './session/UnsavedDialog';
import { useSessionState } from './session/useSessionState';
import { createCodeHealthSlot } from './screen/code_health_slot';
import { CodeLayout, type EditorEvents } from './screen/CodeLayout';
import { createEditorAi } from './screen/editor_ai';
import { CommandPalette } from './screen/CommandPalette';
import { FirstRunWizard } from './screen/FirstRunWizard';
import { loadLayout, saveLayout } from './screen/layout';
import { MODES, modeFromState } from './screen/modes';
import { probeLocalOllama } from './screen/ollama_probe';
import { REFRESH_MODELS_EVENT, runScan } from './screen/scan';
import { createScreenStore, initialScreenState, setMode, showBottomTab, showPreviewHtml, useScreen } from './screen/screen_store';
import { ScreenFrame } from './screen/ScreenFrame';
import { useWorkspaceShortcuts, type ShortcutHandlers } from './screen/shortcuts';
import { applyTheme, readStoredTheme } from './screen/themes';
import { createWorkspaceOps, WorkspaceOpsContext } from './screen/workspace_ops';
import { createTerminalSession } from './terminal/terminal_session';
import './screen/themes.css';
import './screen/workspace.css';

const DISK_CHECK_MS = 5000;

/** Undone changes show at once: the tree, the open tabs (a removed file's clean tab closes). */
async function afterUndo(session: ProjectSession, files: { removed: string[] }) {
  await session.refreshTree();
  const { tabs, dirty } = session.getState();
  for (const path of files.removed) if (!dirty.has(path) && tabs.some((t) => t.path === path)) await session.closeTab(path);
  await session.checkDisk();
}

export default function WorkspaceScreen() {
  const location = useLocation();
  const { language } = useI18n();
  const languageRef = useRef(language);
  languageRef.current = language;
  const [isCeo] = useState(() => isAdminSession(readSession()));

  const [store] = useState(() =>
    createScreenStore(
      initialScreenState({
        mode: modeFromState(location.state),
        layout: loadLayout(),
        theme: readStoredTheme(),
        wizardOpen: readKey(STORAGE_KEYS.onboardingCompleted) === null,
      }),
      saveLayout,
    ),
  );
  const editorRef = useRef<EditorHandle | null>(null);
  const sessionRef = useRef<ReturnType<typeof createProjectSession> | null>(null);
  const scanRef = useRef<() => Promise<void>>(async () => {});
  const [semantic] = useState(() =>
    createSemanticIndex({
      host: bridgeIndexHost(),
      localModels: () => store.get().ollama.models,
      ollamaBase: () => providerEndpoints().ollama,
      setStatus: (text) => store.set({ ragStatus: text }),
    }),
  );
  const [chat] = useState(() =>
    createChatSession({
      openProject: (path, quiet) => sessionRef.current!.openProject(path, quiet),
      openFile: (path) => sessionRef.current!.openFile(path),
      proposeReview: (path, original, proposed) => sessionRef.current!.proposeReview(path, original, proposed),
      project: () => {
        const s = sessionRef.current!.getState();
        return { path: s.projectPath, index: s.summary, topLevelNames: s.tree.map((n) => n.name), activeFile: s.activeFile };
      },
      localOllama: () => store.get().ollama,
      isCodeMode: () => store.get().mode === 'code',
      scanModels: () => scanRef.current(),
      filePaths: () => sessionRef.current!.allFilePaths(),
      previewHtml: (html) => store.update(showPreviewHtml(html)),
      semanticSearch: (path, text) => semantic.search(path, text),
      unsavedFiles: () => sessionRef.current!.getState().dirty,
      filesRestored: async (files) => {
        await afterUndo(sessionRef.current!, files);
        void semantic.update(sessionRef.current!.getState().projectPath, 'quiet');
      },
      language: () => languageRef.current,
    }),
  );
  const [shield] = useState(() => createErrorShield());
  const [session] = useState(() =>
    createProjectSession({
      host: bridgeSessionHost(),
      editor: () => editorRef.current,
      postToChat: (note) => void chat.post(note),
      beforeReviewWrite: (review, text) => chat.checkpoints.beforeReviewWrite(review, text),
      onProjectOpened: (info) => {
        if (!info.quiet) chat.post({ role: 'ai', text: projectOpenedText(info) });
        void semantic.update(info.path, 'opened');
      },
      // Saves and accepted AI changes refresh the index without a word in the status bar.
      onSaved: (path, text) => {
        void semantic.update(sessionRef.current?.getState().projectPath ?? '', 'quiet');
        void shield.check(path, text);
      },
      onApplyCode: () => store.update(setMode('code')),
      language: () => languageRef.current,
    }),
  );
  const [ops] = useState(() => createWorkspaceOps(session, store, () => editorRef.current));
  const [codeHealth] = useState(() =>
    createCodeHealthSlot({
      store,
      activeFile: () => session.getState().activeFile,
      editorContent: () => editorRef.current?.getContent() ?? '',
      send: (text, toolHint) => chat.send(text, toolHint),
    }),
  );
  // Findings that arrive after the workspace is gone have nowhere to show.
  useEffect(() => () => shield.dispose(), [shield]);
  const [terminal] = useState(() => createTerminalSession({ spawn: spawnZsh }));
  // Leaving the workspace (logout, another route) stops a command still running in the terminal.
  // kill, not dispose: the session must stay usable when React re-runs effects on the same screen.
  useEffect(() => () => terminal.kill(), [terminal]);
  sessionRef.current = session;
  const sessionState = useSessionState(session);
  const theme = useScreen(store, (s) => s.theme);
  const paletteOpen = useScreen(store, (s) => s.paletteOpen);
  const wizardOpen = useScreen(store, (s) => s.wizardOpen);

  useEffect(() => applyTheme(theme), [theme]);

  // Scripts in the page (automation, the browser suites, later extensions) reach the same operations
  // the chat uses. Nothing gained: any script of this origin can already call the host directly.
  useEffect(() => {
    Object.defineProperty(window, '__KELT_WORKSPACE__', { value: ops, configurable: true });
    return () => {
      delete (window as { __KELT_WORKSPACE__?: unknown }).__KELT_WORKSPACE__;
    };
  }, [ops]);

  // The chat's send with a tool hint (the way the Code Health auto-fix asks for a fix), for scripts.
  useEffect(() => {
    const send = (text: string, toolHint?: string) => chat.send(text, toolHint);
    Object.defineProperty(window, '__KELT_CHAT__', { value: { send, stop: chat.stop }, configurable: true });
    return () => {
      delete (window as { __KELT_CHAT__?: unknown }).__KELT_CHAT__;
    };
  }, [chat]);

  // A later navigation to "/app" with a mode in its state switches to it.
  useEffect(() => {
    const asked = (location.state as { mode?: unknown } | null)?.mode;
    if (MODES.some((mode) => mode === asked)) store.update(setMode(modeFromState(location.state)));
  }, [location.state, store]);

  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void session.startDefaultProject();
    void chat.loadStored();
    void initProviders().then(chat.checkConnection);
  }, [chat, session]);

  useEffect(() => wireProviderEffects({ replaceChat: (message) => chat.list.replace([message]), checkConnection: chat.checkConnection }), [chat]);

  useEffect(() => {
    let alive = true;
    const probe = () =>
      probeLocalOllama().then(
        (result) => alive && store.set({ ollama: result }),
        () => alive && store.set({ ollama: { status: 'offline', models: [] } }),
      );
    void probe();
    // Coming back to the window: local models may have started, files may have changed on disk.
    const onFocus = () => {
      void probe();
      void session.checkDisk();
      void semantic.update(session.getState().projectPath, 'focus');
    };
    window.addEventListener('focus', onFocus);
    const timer = window.setInterval(() => {
      if (document.visibilityState === 'visible') void session.checkDisk();
    }, DISK_CHECK_MS);
    return () => {
      alive = false;
      window.removeEventListener('focus', onFocus);
      window.clearInterval(timer);
    };
  }, [semantic, session, store]);

  const scan = useMemo(
    () => async () => {
      if (store.get().scanning) return;
      store.set({ scanning: true });
      await runScan({
        probe: () => probeLocalOllama(),
        onProbe: (result) => store.set({ ollama: result }),
        check: chat.checkConnection,
        announce: () => window.dispatchEvent(new Event(REFRESH_MODELS_EVENT)),
      });
      store.set({ scanning: false });
    },
    [chat, store],
  );
  scanRef.current = scan;

  const [editorAi] = useState(() =>
    createEditorAi({
      editor: () => editorRef.current,
      session: () => sessionRef.current!,
      store,
      chatSelection: () => chat.list.store.get().selection?.block ?? null,
    }),
  );
  useEffect(() => () => editorAi.dispose(), [editorAi]);
  const editorEvents = useMemo<EditorEvents>(
    () => ({
      onReady: (handle) => {
        editorRef.current = handle;
        // A new editor is empty: it gets the active file's text again.
        const active = session.getState().activeFile;
        if (handle && active) void session.openFile(active);
      },
      onDocChange: () => session.markEdited(),
      onCursorChange: (line, column) => session.setCursor(line, column),
      ...editorAi.events,
    }),
    [editorAi, session],
  );

  const handlers = useMemo<ShortcutHandlers>(
    () => ({
      togglePalette: () => store.set({ paletteOpen: !store.get().paletteOpen }),
      editSelection: () => {
        if (session.getState().activeFile) store.set({ editBoxOpen: true });
      },
      openTab: (index) => {
        const tab = session.getState().tabs[index];
        if (tab) void session.openFile(tab.path);
      },
      attachSelection: () => {
        const selection = session.selectionForChat();
        if (!selection) return;
        chat.attachSelection(selection.fileName, selection.text);
      },
      save: () => void session.save(),
      acceptReview: () => void session.acceptReview(),
      rejectReview: () => session.rejectReview(),
    }),
    [chat, session, store],
  );
  useWorkspaceShortcuts(handlers, () => {
    const s = session.getState();
    return {
      hasOpenFile: s.activeFile !== null,
      tabCount: s.tabs.length,
      reviewPending: s.review?.active === true,
      editBoxOpen: store.get().editBoxOpen,
    };
  });

  const paletteActions = useMemo(
    () => ({
      toCodeMode: () => store.update(setMode('code')),
      toAiMode: () => store.update(setMode('ai')),
      openTerminal: () => store.update(showBottomTab('terminal')),
      openGitPanel: () => store.update(showBottomTab('git')),
      reindex: () => {
        const path = session.getState().projectPath;
        if (path) void session.openProject(path, true);
      },
      openRootEntry: (node: FileNode) => {
        if (node.is_dir) session.toggleFolder(node.path);
        else void session.openFile(node.path);
        store.update(setMode('code'));
      },
    }),
    [session, store],
  );

  return (
    <WorkspaceOpsContext.Provider value={ops}>
      <ChatSessionContext.Provider value={chat}>
      <ScreenFrame
        store={store}
        session={session}
        sessionState={sessionState}
        isCeo={isCeo}
        onScan={scan}
        renderCode={(visible, narrow) => (
          <CodeLayout
            store={store}
            session={session}
            state={sessionState}
            narrow={narrow}
            visible={visible}
            editorEvents={editorEvents}
            terminal={terminal}
            codeHealth={codeHealth}
            shield={shield}
            editorAi={editorAi}
          />
        )}
      >
        <CommandPalette
          open={paletteOpen}
          onClose={() => store.set({ paletteOpen: false })}
          rootEntries={sessionState.tree}
          actions={paletteActions}
        />
        {sessionState.unsavedPrompt && <UnsavedDialog session={session} />}
        {wizardOpen && <FirstRunWizard onDone={() => store.set({ wizardOpen: false })} />}
        <ApprovalDialog approvals={chat.approvals} />
      </ScreenFrame>
      </ChatSessionContext.Provider>
    </WorkspaceOpsContext.Provider>
  );
}
