// The agent's question to the user: run this shell command in this folder, or touch this path
// outside the open project. Focus starts on "Cancelar" and stays inside; Escape declines.
import { useEffect, useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import '../../workspace/session/session.css';
import type { Approvals, ApprovalQuestion } from './approvals';
import { chatTexts } from './chat_texts';

function keepFocusInside(event: KeyboardEvent<HTMLDivElement>) {
  if (event.key !== 'Tab') return;
  const buttons = [...event.currentTarget.querySelectorAll<HTMLElement>('button, input')];
  const first = buttons[0];
  const last = buttons[buttons.length - 1];
  if (event.shiftKey && document.activeElement === first) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && document.activeElement === last) {
    event.preventDefault();
    first.focus();
  }
}

/** "Always allow commands starting with …" and the project's rules, each removable. */
function CommandRules({ question, onAllowAlways }: { question: Extract<ApprovalQuestion, { kind: 'shell' }>; onAllowAlways(rule: string): void }) {
  const [rule, setRule] = useState(question.suggestedRule ?? '');
  const [rules, setRules] = useState(question.rules ?? []);
  if (!question.remember) return null;
  return (
    <div className="kc-approval-rules">
      {question.suggestedRule ? (
        <label className="kc-approval-rule-row">
          <span>{chatTexts.alwaysAllowLabel}</span>
          <input className="kc-approval-rule-input" value={rule} onChange={(event) => setRule(event.target.value)} spellCheck={false} />
          <button type="button" disabled={!rule.trim()} onClick={() => onAllowAlways(rule)}>
            {chatTexts.alwaysAllow}
          </button>
        </label>
      ) : (
        <p className="kc-approval-folder">{chatTexts.alwaysAsks}</p>
      )}
      {rules.length > 0 && (
        <p className="kc-approval-folder">
          {chatTexts.projectRules}{' '}
          {rules.map((r) => (
            <span key={r} className="kc-approval-rule">
              <code>{r}</code>
              <button
                type="button"
                aria-label={chatTexts.removeRule(r)}
                onClick={() => void question.forget?.(r).then(() => setRules((list) => list.filter((x) => x !== r)))}
              >
                ✕
              </button>
            </span>
          ))}
        </p>
      )}
    </div>
  );
}

function Question({ question, onAllowAlways }: { question: ApprovalQuestion; onAllowAlways(rule: string): void }) {
  if (question.kind === 'shell') {
    return (
      <>
        <h2 id="kc-approval-title">{chatTexts.shellQuestion}</h2>
        <pre className="kc-approval-code">{question.command}</pre>
        <p className="kc-approval-folder">
          {chatTexts.shellFolder} <code>{question.cwd}</code>
        </p>
        <CommandRules key={question.command} question={question} onAllowAlways={onAllowAlways} />
      </>
    );
  }
  if (question.kind === 'mcp') {
    return (
      <>
        <h2 id="kc-approval-title">{chatTexts.mcpQuestion(question.tool, question.server)}</h2>
        <pre className="kc-approval-code">{question.args}</pre>
      </>
    );
  }
  return (
    <>
      <h2 id="kc-approval-title">{chatTexts.outsideQuestion(question.tool)}</h2>
      <pre className="kc-approval-code">{question.path}</pre>
    </>
  );
}

export function ApprovalDialog({ approvals }: { approvals: Approvals }) {
  const { question } = useSyncExternalStore(approvals.store.subscribe, approvals.store.get);
  const declineRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (question) declineRef.current?.focus();
  }, [question]);

  if (!question) return null;
  return (
    <div className="kelt-modal-backdrop">
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="kc-approval-title"
        className="kelt-modal kc-approval"
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.stopPropagation();
            approvals.answer(false);
          } else keepFocusInside(event);
        }}
      >
        <Question
          question={question}
          onAllowAlways={(rule) => {
            if (question.kind !== 'shell') return;
            void question.remember?.(rule).catch((error) => console.error('Error guardando la regla del comando:', error));
            approvals.answer(true);
          }}
        />
        <div className="kelt-modal__actions">
          <button type="button" className="kelt-modal__primary" onClick={() => approvals.answer(true)}>
            {question.kind === 'shell' ? chatTexts.shellRun : question.kind === 'mcp' ? chatTexts.mcpRun : chatTexts.outsideAllow}
          </button>
          {question.kind === 'mcp' && (
            <button
              type="button"
              onClick={() => {
                question.allowAlways();
                approvals.answer(true);
              }}
            >
              {chatTexts.mcpAlwaysAllow}
            </button>
          )}
          <button type="button" ref={declineRef} onClick={() => approvals.answer(false)}>
            {chatTexts.decline}
          </button>
        </div>
      </div>
    </div>
  );
}
