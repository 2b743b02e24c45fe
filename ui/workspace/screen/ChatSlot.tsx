// Where the chat goes: the session's chat, its answers' code inserted at the editor's cursor.
import { WorkspaceChat } from '../../assistant/chat/WorkspaceChat';
import { useWorkspaceOps } from './workspace_ops';

export function ChatSlot({ fullHeight = false }: { fullHeight?: boolean }) {
  const ops = useWorkspaceOps();
  return (
    <div className="kw-chat-slot">
      <WorkspaceChat fullHeight={fullHeight} onInsertCode={ops.insertCode} onPreviewHtml={ops.previewHtml} />
    </div>
  );
}
