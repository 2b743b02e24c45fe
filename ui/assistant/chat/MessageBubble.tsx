// One message of the chat: avatar and bubble. Answers are Markdown; the user's own text and the
// pipeline's notices are shown as typed.
import { memo } from 'react';
import { MarkdownAnswer } from './markdown';
import { AVATARS, chatTexts } from './chat_texts';
import type { ChatMessage } from './message';
import { ReasoningBlock } from './ReasoningBlock';

export interface BubbleActions {
  onInsertCode?: (code: string) => void;
  onOpenLink?: (url: string) => void;
}

function Body({ message, actions }: { message: ChatMessage; actions: BubbleActions }) {
  if (message.role === 'tool') {
    return (
      <>
        <div className="kc-tool-head">
          {chatTexts.toolRunning} <span className="kc-tool-badge">{message.toolName}</span>
        </div>
        <div className="kc-plain">{message.text}</div>
      </>
    );
  }
  return (
    <>
      {message.thinking ? <ReasoningBlock text={message.thinking} /> : null}
      {message.role === 'user' ? (
        <div className="kc-plain">{message.text}</div>
      ) : (
        <MarkdownAnswer text={message.text} onInsertCode={actions.onInsertCode} onOpenLink={actions.onOpenLink} />
      )}
      {message.modelRouted ? <div className="kc-routed">{chatTexts.swarmAnswer(message.modelRouted)}</div> : null}
    </>
  );
}

export const MessageBubble = memo(function MessageBubble({ message, actions }: { message: ChatMessage; actions: BubbleActions }) {
  const avatar = AVATARS[message.role];
  return (
    <div className={`kc-message kc-${message.role}`} data-role={message.role}>
      {avatar ? <span className="kc-avatar" aria-hidden>{avatar}</span> : null}
      <div className="kc-bubble">
        <Body message={message} actions={actions} />
      </div>
    </div>
  );
});
