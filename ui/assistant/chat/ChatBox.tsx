// The chat panel: provider header, the messages (newest in view), the thinking bubble and the
// input line with its stop button.
import { useEffect, useMemo, useRef, useState, type DragEvent } from 'react';
import type { ProviderRecord } from '../providers/types';
import { ChatInput } from './ChatInput';
import { chatTexts } from './chat_texts';
import { readDroppedImage } from './image_drop';
import type { ChatMessage } from './message';
import { MessageBubble, type BubbleActions } from './MessageBubble';
import { ModelPicker } from './ModelPicker';
import './chat.css';

export interface ChatBoxProps {
  messages: readonly ChatMessage[];
  /** Stable keys for the messages, in the same order. */
  messageIds: readonly number[];
  isAiThinking: boolean;
  isRunning: boolean;
  onSend(text: string): void;
  onStop(): void;
  fullHeight?: boolean;
  aiConfig: ProviderRecord;
  providerOnline: boolean;
  onInsertCode?: (code: string) => void;
  onOpenLink?: (url: string) => void;
  onPreviewHtml?: (html: string) => void;
  /** Undo of the answers of requests that changed files. */
  undo?: BubbleActions['undo'];
  availableModels: string[];
  onChangeModel(model: string): void;
  onScanModels(): void;
  isScanningModels: boolean;
  isSwarmMode: boolean;
  onToggleSwarm(on: boolean): void;
  isContinuousMode: boolean;
  onToggleContinuousMode(on: boolean): void;
  useWebSearch: boolean;
  setUseWebSearch(on: boolean): void;
  useCollectiveMemory: boolean;
  setUseCollectiveMemory(on: boolean): void;
  /** All file paths of the open project, for "@" mentions. */
  filePaths(): string[];
  attachedFiles: readonly string[];
  onAttachFile(path: string): void;
  onRemoveAttachedFile(path: string): void;
  /** Images (sidebar only): data URLs attached for the next request. */
  attachedImages?: readonly string[];
  onAttachImage?: (dataUrl: string) => void;
  onRemoveAttachedImage?: (index: number) => void;
  /** The held selection's badge (sidebar only). */
  chatContextBadge?: string;
  onClearContext?: () => void;
}

function providerLabel(record: ProviderRecord): string {
  return record.provider === 'ollama' ? chatTexts.ollamaLabel : record.name;
}

export function ChatBox(props: ChatBoxProps) {
  const { messages, messageIds, isAiThinking, isRunning, aiConfig } = props;
  const logRef = useRef<HTMLDivElement>(null);
  const [dragging, setDragging] = useState(false);
  const { onAttachImage } = props;
  const dropHandlers = onAttachImage
    ? {
        onDragOver: (event: DragEvent) => {
          event.preventDefault();
          setDragging(true);
        },
        onDragLeave: () => setDragging(false),
        onDrop: (event: DragEvent) => {
          event.preventDefault();
          setDragging(false);
          readDroppedImage(event.dataTransfer.files)?.then(onAttachImage, (error) => console.error('No se pudo leer la imagen:', error));
        },
      }
    : {};
  const actions = useMemo<BubbleActions>(
    () => ({ onInsertCode: props.onInsertCode, onOpenLink: props.onOpenLink, onPreviewHtml: props.onPreviewHtml, undo: props.undo }),
    [props.onInsertCode, props.onOpenLink, props.onPreviewHtml, props.undo],
  );

  useEffect(() => {
    const log = logRef.current;
    if (log) log.scrollTop = log.scrollHeight;
  }, [messages, isAiThinking]);

  return (
    <div className={`kc-box${props.fullHeight ? ' kc-full' : ''}`} data-testid="chat-box" {...dropHandlers}>
      {dragging && <div className="kc-drop">{chatTexts.dropImage}</div>}
      <div className="kc-head">
        <span className={`kc-dot${props.providerOnline ? ' kc-online' : ''}`} aria-hidden />
        <span className="kc-provider">{providerLabel(aiConfig)}</span>
        <button type="button" className="kc-scan" title={chatTexts.scanTitle} disabled={props.isScanningModels} onClick={props.onScanModels}>
          📡 {props.isScanningModels ? chatTexts.scanning : chatTexts.scan}
        </button>
        <ModelPicker
          provider={aiConfig.provider}
          model={aiConfig.model}
          availableModels={props.availableModels}
          isSwarmMode={props.isSwarmMode}
          onToggleSwarm={props.onToggleSwarm}
          onChangeModel={props.onChangeModel}
        />
      </div>
      <div className="kc-log" role="log" aria-live="polite" data-testid="chat-notes" ref={logRef}>
        {messages.map((message, index) => (
          <MessageBubble key={messageIds[index]} message={message} actions={actions} />
        ))}
        {isAiThinking && (
          <div className="kc-message kc-ai kc-thinking" data-testid="chat-thinking">
            <span className="kc-orb" aria-hidden>✨</span>
            <div className="kc-bubble">{chatTexts.thinking}</div>
          </div>
        )}
      </div>
      {props.chatContextBadge && (
        <div className="kc-context">
          <span>{chatTexts.contextBadge(props.chatContextBadge)}</span>
          <button type="button" className="kc-chip-x" aria-label={chatTexts.clearContext} title={chatTexts.clearContext} onClick={props.onClearContext}>
            ✕
          </button>
        </div>
      )}
      <div className="kc-toggles">
        <Toggle on={props.useWebSearch} set={props.setUseWebSearch} label={chatTexts.web} />
        <Toggle on={props.useCollectiveMemory} set={props.setUseCollectiveMemory} label={chatTexts.memory} />
        <Toggle on={props.isContinuousMode} set={props.onToggleContinuousMode} label={chatTexts.supreme} />
      </div>
      <ChatInput
        busy={isRunning || isAiThinking}
        onSend={props.onSend}
        onStop={props.onStop}
        filePaths={props.filePaths}
        attachedFiles={props.attachedFiles}
        onAttachFile={props.onAttachFile}
        onRemoveAttachedFile={props.onRemoveAttachedFile}
        attachedImages={props.attachedImages}
        onRemoveAttachedImage={props.onRemoveAttachedImage}
      />
    </div>
  );
}

function Toggle({ on, set, label }: { on: boolean; set: (on: boolean) => void; label: (on: boolean) => string }) {
  return (
    <button type="button" className="kc-toggle" aria-pressed={on} onClick={() => set(!on)}>
      {label(on)}
    </button>
  );
}
