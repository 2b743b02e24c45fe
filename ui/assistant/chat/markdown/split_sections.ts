// A long answer cut where a new top-level block must start, so each piece parses and renders on
// its own: while an answer streams only its last piece changes, and a long one renders piece by
// piece without holding the page. A cut goes only after a blank line, outside fenced code, before
// a line at the margin that cannot continue a list, quote or table.

const FENCE = /^ *(`{3,}|~{3,})/;
const CONTINUES_BLOCK = /^(?:[ \t]|[-*+>|]|\d{1,9}[.)])/;

// Reference links may be defined anywhere, so an answer that defines one is kept whole.
const REFERENCE_DEFINITION = /^ {0,3}\[[^\]]+\]:/m;

export function splitSections(text: string): string[] {
  if (REFERENCE_DEFINITION.test(text)) return text ? [text] : [];
  const sections: string[] = [];
  let start = 0;
  let fence: string | null = null;
  let previousBlank = false;
  let at = 0;
  while (at < text.length) {
    const end = text.indexOf('\n', at);
    const next = end < 0 ? text.length : end + 1;
    const line = text.slice(at, end < 0 ? text.length : end);
    const marker = FENCE.exec(line)?.[1];
    if (fence === null && previousBlank && at > start && line !== '' && !CONTINUES_BLOCK.test(line)) {
      sections.push(text.slice(start, at));
      start = at;
    }
    if (marker && (fence === null || (marker[0] === fence[0] && marker.length >= fence.length && line.trim() === marker))) {
      fence = fence === null ? marker : null;
    }
    previousBlank = line.trim() === '';
    at = next;
  }
  if (start < text.length) sections.push(text.slice(start));
  return sections;
}
