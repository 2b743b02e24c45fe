// The assistant's answer, written by a model and so untrusted, rendered as Markdown with no way
// for its text to become markup, script or navigation on this page.
import { memo, useEffect, useMemo, useState } from 'react';
import '../../../workspace/editor/editor.css';
import { AnswerActionsContext, useStableActions } from './answer_actions';
import { BlockToken } from './BlockTokens';
import { parseAnswer } from './parse_answer';
import { splitSections } from './split_sections';
import './markdown.css';

export interface MarkdownAnswerProps {
  text: string;
  onInsertCode?: (code: string) => void;
  onOpenLink?: (url: string) => void;
  /** Only for the image command's answer: its picture loads; elsewhere pictures show their description. */
  showPictures?: boolean;
}

// A long answer shows about a screenful at once and the rest in slices of this much source, one
// slice per task, so the page never waits on the whole answer.
const FIRST_SCREEN_CHARS = 4000;
const SLICE_CHARS = 6000;
const EVERYTHING = Number.POSITIVE_INFINITY;

// A section renders again only when its own source changes: while an answer streams, the last one.
const Section = memo(function Section({ source }: { source: string }) {
  const blocks = useMemo(() => parseAnswer(source), [source]);
  return (
    <div className="kelt-md-section">
      {blocks.map((token, index) => (
        <BlockToken key={index} token={token} />
      ))}
    </div>
  );
});

/** The sections that start within the first `chars` characters (always at least one). */
function sectionsWithin(sections: string[], chars: number): string[] {
  let start = 0;
  let count = 0;
  while (count < sections.length && (count === 0 || start < chars)) start += sections[count++].length;
  return count === sections.length ? sections : sections.slice(0, count);
}

export function MarkdownAnswer({ text, onInsertCode, onOpenLink, showPictures = false }: MarkdownAnswerProps) {
  const sections = useMemo(() => splitSections(text), [text]);
  const [revealed, setRevealed] = useState(() => (text.length > FIRST_SCREEN_CHARS ? FIRST_SCREEN_CHARS : EVERYTHING));
  const complete = revealed >= text.length;

  useEffect(() => {
    if (complete) return;
    const timer = setTimeout(() => setRevealed((chars) => (chars + SLICE_CHARS >= text.length ? EVERYTHING : chars + SLICE_CHARS)));
    return () => clearTimeout(timer);
  }, [complete, revealed, text.length]);

  const actions = useStableActions(onOpenLink, onInsertCode, showPictures);
  return (
    <AnswerActionsContext.Provider value={actions}>
      <div className="kelt-md">
        {sectionsWithin(sections, revealed).map((source, index) => (
          <Section key={index} source={source} />
        ))}
      </div>
    </AnswerActionsContext.Provider>
  );
}
