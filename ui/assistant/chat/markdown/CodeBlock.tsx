// A fenced block: the editor's colours, and buttons to copy it or put it at the editor's cursor.
import { useEffect, useMemo, useState } from 'react';
import { useI18n } from '../../../shell/i18n/I18nProvider';
import { useAnswerActions } from './answer_actions';
import { highlighterNow, loadHighlighter } from './code_colouring';
import { fenceLanguage } from './fence_language';
import { MARKDOWN_TEXTS } from './markdown_texts';

type CopyState = 'idle' | 'copied' | 'failed';

const COPY_NOTE_MS = 2000;

export function CodeBlock({ code, info }: { code: string; info?: string }) {
  const { insertCode } = useAnswerActions();
  const tx = MARKDOWN_TEXTS[useI18n().language];
  const language = fenceLanguage(info);
  const highlighter = highlighterNow();
  const parser = highlighter && language ? highlighter.parserNow(language) : null;
  const [, colouringArrived] = useState(0);
  const [copyState, setCopyState] = useState<CopyState>('idle');

  useEffect(() => {
    if (!language || parser) return;
    let live = true;
    loadHighlighter()
      .then((loaded) => loaded.loadParser(language))
      .then(
        () => live && colouringArrived((n) => n + 1),
        () => {},
      );
    return () => {
      live = false;
    };
  }, [language, parser]);

  useEffect(() => {
    if (copyState === 'idle') return;
    const timer = setTimeout(() => setCopyState('idle'), COPY_NOTE_MS);
    return () => clearTimeout(timer);
  }, [copyState]);

  const pieces = useMemo(() => (highlighter && parser ? highlighter.highlightPieces(code, parser) : null), [highlighter, code, parser]);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(code);
      setCopyState('copied');
    } catch {
      setCopyState('failed');
    }
  };

  const name = info?.trim().split(/\s/)[0] ?? '';
  return (
    <figure className="kelt-md-code" aria-label={name ? `${tx.code} ${name}` : tx.code}>
      <figcaption className="kelt-md-code-bar">
        <span className="kelt-md-code-lang">{name}</span>
        <span role="status" className="kelt-md-code-note">
          {copyState === 'copied' ? tx.copied : copyState === 'failed' ? tx.copyFailed : ''}
        </span>
        <button type="button" className="kelt-md-code-button" onClick={() => void copy()}>
          {tx.copy}
        </button>
        {insertCode && (
          <button type="button" className="kelt-md-code-button" onClick={() => insertCode(code)}>
            {tx.insert}
          </button>
        )}
      </figcaption>
      {highlighter && (
        <style href="kelt-syntax-colours" precedence="default">
          {highlighter.SYNTAX_RULES}
        </style>
      )}
      <pre>
        <code>
          {pieces
            ? pieces.map((piece, index) =>
                piece.classes ? (
                  <span key={index} className={piece.classes}>
                    {piece.text}
                  </span>
                ) : (
                  piece.text
                ),
              )
            : code}
        </code>
      </pre>
    </figure>
  );
}
