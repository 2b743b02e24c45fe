// The highlighter arrives on first use, keeping CodeMirror out of the chat's own bundle; once here
// it answers at once, so a block that grows while the answer streams never flashes uncoloured.

type Highlighter = typeof import('./highlight_code');

let ready: Highlighter | null = null;

export function highlighterNow(): Highlighter | null {
  return ready;
}

export async function loadHighlighter(): Promise<Highlighter> {
  ready ??= await import('./highlight_code');
  return ready;
}
