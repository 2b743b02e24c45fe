// One message of the chat: avatar and bubble. Answers are Markdown; the user's own text and the
// pipeline's notices are shown as typed.
import { memo } from 'react';
import { MarkdownAnswer } from './markdown';
import { AVATARS, chatTexts } from './chat_texts';
import { htmlBlocks } from './html_blocks';
import type { ChatMessage } from './message';
import { ReasoningBlock } from './ReasoningBlock';
import type { CheckpointTexts } from '../checkpoints/texts';
import { UndoChanges, type UndoAction } from './UndoChanges';

export interface BubbleActions {
  onInsertCode?: (code: string) => void;
  onOpenLink?: (url: string) => void;
  onPreviewHtml?: (html: string) => void;
  undo?: { run: UndoAction; texts: CheckpointTexts };
}

function HtmlCards({ text, onPreviewHtml }: { text: string; onPreviewHtml?: (html: string) => void }) {
  if (!onPreviewHtml) return null;
  return (
    <>
      {htmlBlocks(text).map((html, index) => (
        <div key={index} className="kc-html-card">
          <span>{chatTexts.htmlCard}</span>
          <button type="button" onClick={() => onPreviewHtml(html)}>
            {chatTexts.showHtml}
          </button>
        </div>
      ))}
    </>
  );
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
        <>
          <MarkdownAnswer
            text={message.text}
            onInsertCode={actions.onInsertCode}
            onOpenLink={actions.onOpenLink}
            showPictures={Boolean(message.picture)}
          />
          <HtmlCards text={message.text} onPreviewHtml={actions.onPreviewHtml} />
        </>
      )}
      {message.modelRouted ? <div className="kc-routed">{chatTexts.swarmAnswer(message.modelRouted)}</div> : null}
      {message.checkpoint && actions.undo ? <UndoChanges checkpoint={message.checkpoint} onUndo={actions.undo.run} texts={actions.undo.texts} /> : null}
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
