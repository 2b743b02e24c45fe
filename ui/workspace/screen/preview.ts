// Finding the HTML a reply generated, for the preview pane.

const OPEN = /^ {0,3}(`{3,})\s*([^`\s]*)[^`]*$/;

/**
 * The inner text of the last ```html fenced block in `text` (the info word in any case), or null.
 * Fences follow Markdown: a block is closed by a line of at least as many backticks, and a block
 * left open runs to the end of the text.
 */
export function lastHtmlBlock(text: string): string | null {
  const lines = text.split(/\r?\n/);
  let found: string | null = null;
  let i = 0;
  while (i < lines.length) {
    const open = OPEN.exec(lines[i]);
    i++;
    if (!open) continue;
    const fence = open[1].length;
    const isHtml = open[2].toLowerCase() === 'html';
    const close = new RegExp(`^ {0,3}\`{${fence},}\\s*$`);
    const body: string[] = [];
    while (i < lines.length && !close.test(lines[i])) body.push(lines[i++]);
    i++; // the closing fence
    if (isHtml) found = body.join('\n');
  }
  return found;
}
