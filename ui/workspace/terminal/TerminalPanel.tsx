import { memo, useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type KeyboardEvent } from 'react';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { HelpHint } from '../screen/HelpHint';
import { colourCss, type AnsiStyle } from './ansi';
import { lineText, type TerminalLine } from './lines';
import { presets } from './presets';
import { TERMINAL_TEXTS, type TerminalTexts } from './texts';
import type { TerminalSession } from './terminal_session';
import { useTerminalState } from './useTerminalState';
import './terminal.css';

export interface TerminalPanelProps {
  session: TerminalSession;
  /** '' when no project is open. */
  projectPath: string;
}

function cssOf(style: AnsiStyle): CSSProperties | undefined {
  if (style.fg === undefined && style.bg === undefined && !style.bold && !style.dim && !style.italic && !style.underline) {
    return undefined;
  }
  return {
    color: style.fg === undefined ? undefined : colourCss(style.fg),
    backgroundColor: style.bg === undefined ? undefined : colourCss(style.bg),
    fontWeight: style.bold ? 700 : undefined,
    opacity: style.dim ? 0.6 : undefined,
    fontStyle: style.italic ? 'italic' : undefined,
    textDecoration: style.underline ? 'underline' : undefined,
  };
}

const Row = memo(function Row({ line, text }: { line: TerminalLine; text: TerminalTexts }) {
  const shown = line.note ? text.notes[line.note] : lineText(line);
  // A trailing line break needs something after it to take up its line.
  const cls = `kelt-term-line${shown.endsWith('\n') ? ' kelt-term-line-open' : ''}`;
  if (line.note) return <div className={cls}>{shown}</div>;
  return (
    <div className={cls}>
      {line.segments.map((segment, i) => (
        <span key={i} style={cssOf(segment.style)}>
          {segment.text}
        </span>
      ))}
      {line.more > 0 && <span className="kelt-term-more">{text.moreChars(line.more)}</span>}
    </div>
  );
});

export function TerminalPanel({ session, projectPath }: TerminalPanelProps) {
  const { language } = useI18n();
  const text = TERMINAL_TEXTS[language];
  const state = useTerminalState(session);
  const [input, setInput] = useState('');
  const panelRef = useRef<HTMLDivElement>(null);
  const screenRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const wasRunning = useRef(state.running);

  useLayoutEffect(() => {
    const screen = screenRef.current;
    if (screen) screen.scrollTop = screen.scrollHeight;
  }, [state.lines, state.running]);

  // Back to the input when a command ends, unless the user has gone on to work elsewhere.
  useEffect(() => {
    const ended = wasRunning.current && !state.running;
    wasRunning.current = state.running;
    const active = document.activeElement;
    if (ended && (!active || active === document.body || panelRef.current?.contains(active))) {
      inputRef.current?.focus();
    }
  }, [state.running]);

  const run = (command: string) => void session.run(command, projectPath);

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      if (state.running) return;
      run(input);
      setInput('');
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      setInput(session.historyUp(input));
    } else if (e.key === 'ArrowDown') {
      e.preventDefault();
      setInput(session.historyDown());
    }
  };

  return (
    <div className="kelt-term" ref={panelRef}>
      <div className="kelt-term-toolbar">
        {presets(projectPath, text).map((preset) => (
          <span key={preset.id} className="kelt-term-preset">
            <button
              type="button"
              className="kelt-term-btn"
              title={preset.help}
              disabled={state.running}
              onClick={() => run(preset.command)}
            >
              {preset.label}
            </button>
            <HelpHint text={preset.help} />
          </span>
        ))}
        <span className="kelt-term-spacer" />
        {state.running && (
          <button type="button" className="kelt-term-btn kelt-term-kill" title={text.killTitle} onClick={() => session.kill()}>
            {text.kill}
          </button>
        )}
        <button type="button" className="kelt-term-btn" title={text.clearTitle} onClick={() => session.clear()}>
          {text.clear}
        </button>
      </div>
      <div className="kelt-term-screen" role="log" data-testid="terminal-screen" ref={screenRef}>
        {state.dropped > 0 && <div className="kelt-term-line kelt-term-hidden">{text.hiddenLines(state.dropped)}</div>}
        {state.lines.map((line) => (
          <Row key={line.id} line={line} text={text} />
        ))}
        {state.running && <div className="kelt-term-line kelt-term-blink">{text.running}</div>}
      </div>
      <div className="kelt-term-input-row">
        <span className="kelt-term-prompt" aria-hidden="true">
          ❯
        </span>
        <input
          ref={inputRef}
          className="kelt-term-input"
          value={state.running ? '' : input}
          disabled={state.running}
          placeholder={text.placeholder}
          aria-label={text.inputLabel}
          spellCheck={false}
          autoComplete="off"
          onChange={(e) => setInput(e.target.value)}
          onKeyDown={onKeyDown}
        />
      </div>
    </div>
  );
}
