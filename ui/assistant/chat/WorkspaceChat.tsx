// The workspace's chat: the session's state and the active provider shown by ChatBox.
import { useCallback, useMemo } from 'react';
import { useProvider } from '../../workspace/screen/useProvider';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { CHECKPOINT_TEXTS } from '../checkpoints/texts';
import { setupProvider } from '../providers/setup_provider';
import { ChatBox } from './ChatBox';
import { useChatSession, useChatState } from './chat_session';

export interface WorkspaceChatProps {
  fullHeight?: boolean;
  onInsertCode?: (code: string) => void;
  onPreviewHtml?: (html: string) => void;
}

export function WorkspaceChat({ fullHeight = false, onInsertCode, onPreviewHtml }: WorkspaceChatProps) {
  const session = useChatSession();
  const state = useChatState(session);
  const provider = useProvider();
  const send = useCallback((text: string) => void session.send(text), [session]);
  const texts = CHECKPOINT_TEXTS[useI18n().language];
  const undo = useMemo(() => ({ run: session.undo, texts }), [session, texts]);
  return (
    <ChatBox
      messages={state.messages}
      messageIds={state.ids}
      isAiThinking={state.isAiThinking}
      isRunning={state.running}
      onSend={send}
      onStop={session.stop}
      fullHeight={fullHeight}
      aiConfig={provider.activeRecord}
      providerOnline={provider.status === 'online'}
      onInsertCode={onInsertCode}
      onPreviewHtml={onPreviewHtml}
      undo={undo}
      availableModels={provider.availableModels}
      onChangeModel={(model) => void setupProvider(provider.activeRecord.provider, model)}
      onScanModels={() => void session.scanModels()}
      isScanningModels={state.isScanningModels}
      isSwarmMode={state.isSwarmMode}
      onToggleSwarm={(on) => session.list.store.set({ isSwarmMode: on })}
      filePaths={session.filePaths}
      attachedFiles={state.attachedFiles}
      onAttachFile={session.attachFile}
      onRemoveAttachedFile={session.removeAttachedFile}
      useWebSearch={state.useWebSearch}
      setUseWebSearch={(on) => session.list.store.set({ useWebSearch: on })}
      useCollectiveMemory={state.useCollectiveMemory}
      setUseCollectiveMemory={(on) => session.list.store.set({ useCollectiveMemory: on })}
      isContinuousMode={state.isContinuousMode}
      onToggleContinuousMode={(on) => session.list.store.set({ isContinuousMode: on })}
      // Selection context and images belong to the sidebar chat, beside the editor.
      chatContextBadge={fullHeight ? undefined : state.selection?.badge}
      attachedImages={fullHeight ? undefined : state.attachedImages}
      onAttachImage={fullHeight ? undefined : (url) => session.list.store.set({ attachedImages: [...session.list.store.get().attachedImages, url] })}
      onRemoveAttachedImage={
        fullHeight ? undefined : (index) => session.list.store.set({ attachedImages: state.attachedImages.filter((_, i) => i !== index) })
      }
      onClearContext={session.clearSelection}
    />
  );
}
