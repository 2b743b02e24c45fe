// Output of npm, cargo or `git -c color.ui=always` carries terminal escape codes. Colours and text
// attributes become styled segments (carried from one line to the next, as a terminal does);
// every other control sequence is dropped so no raw escape byte reaches the screen.

/** A palette index 0–255 or a '#rrggbb' truecolour. */
export type AnsiColour = number | string;

export interface AnsiStyle {
  readonly fg?: AnsiColour;
  readonly bg?: AnsiColour;
  readonly bold?: boolean;
  readonly dim?: boolean;
  readonly italic?: boolean;
  readonly underline?: boolean;
}

export interface AnsiSegment {
  readonly text: string;
  readonly style: AnsiStyle;
}

export interface ParsedLine {
  segments: AnsiSegment[];
  /** The style in force at the end of the line, for the next one. */
  end: AnsiStyle;
  /** Visible characters cut off past the limit. */
  more: number;
}

export const PLAIN: AnsiStyle = {};

type MutableStyle = { -readonly [K in keyof AnsiStyle]: AnsiStyle[K] };

// In order: SGR/CSI, a CSI cut off at the end of the line, OSC/DCS/PM/APC strings up to BEL or ST,
// other two-byte escapes, a lone ESC, carriage return, remaining C0 controls (tab and newline stay).
const TOKEN =
  /\x1b\[([0-?]*)[ -/]*([@-~])|\x1b\[[0-?]*[ -/]*$|\x1b[\]PX^_][\s\S]*?(?:\x07|\x1b\\|$)|\x1b[ -/]*[0-~]|\x1b|\r|[\x00-\x08\x0b\x0c\x0e-\x1a\x1c-\x1f\x7f]/g;

const KEYS: (keyof AnsiStyle)[] = ['fg', 'bg', 'bold', 'dim', 'italic', 'underline'];

export function sameStyle(a: AnsiStyle, b: AnsiStyle): boolean {
  return a === b || KEYS.every((k) => a[k] === b[k]);
}

function hex(r: number, g: number, b: number): string {
  return '#' + [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('');
}

const byte = (v: number | undefined): v is number => v !== undefined && Number.isInteger(v) && v >= 0 && v <= 255;

/** 38/48 arguments from `codes[at]`: the colour (if valid) and how many codes it used. */
function extendedColour(codes: number[], at: number): [AnsiColour | undefined, number] {
  if (codes[at] === 5) return [byte(codes[at + 1]) ? codes[at + 1] : undefined, 2];
  if (codes[at] === 2) {
    const [r, g, b] = codes.slice(at + 1, at + 4);
    return [byte(r) && byte(g) && byte(b) ? hex(r, g, b) : undefined, 4];
  }
  return [undefined, codes.length];
}

export function applySgr(style: AnsiStyle, params: string): AnsiStyle {
  const codes = params === '' ? [0] : params.split(/[;:]/).map((p) => (p === '' ? 0 : Number(p)));
  let s: MutableStyle = { ...style };
  for (let i = 0; i < codes.length; i++) {
    const c = codes[i];
    if (c === 0) s = {};
    else if (c === 1) s.bold = true;
    else if (c === 2) s.dim = true;
    else if (c === 3) s.italic = true;
    else if (c === 4) s.underline = true;
    else if (c === 22) {
      delete s.bold;
      delete s.dim;
    }
    else if (c === 23) delete s.italic;
    else if (c === 24) delete s.underline;
    else if (c >= 30 && c <= 37) s.fg = c - 30;
    else if (c >= 90 && c <= 97) s.fg = c - 90 + 8;
    else if (c >= 40 && c <= 47) s.bg = c - 40;
    else if (c >= 100 && c <= 107) s.bg = c - 100 + 8;
    else if (c === 39) delete s.fg;
    else if (c === 49) delete s.bg;
    else if (c === 38 || c === 48) {
      const [colour, used] = extendedColour(codes, i + 1);
      if (colour !== undefined) s[c === 38 ? 'fg' : 'bg'] = colour;
      i += used;
    }
  }
  return s;
}

/**
 * Splits one output line into styled segments, starting from the style the previous line left.
 * Only the text after the last carriage return is kept (progress bars redraw that way); at most
 * `maxChars` visible characters are kept and the rest only counted.
 */
export function parseAnsiLine(line: string, start: AnsiStyle = PLAIN, maxChars = Infinity): ParsedLine {
  let stop = line.length;
  while (stop > 0 && line.charCodeAt(stop - 1) === 13) stop--;
  const text = stop === line.length ? line : line.slice(0, stop);

  let style = start;
  let segments: AnsiSegment[] = [];
  let kept = 0;
  let total = 0;
  let full = false;

  const add = (chunk: string) => {
    if (chunk === '') return;
    total += chunk.length;
    if (full) return;
    let piece = chunk;
    if (kept + piece.length > maxChars) {
      let n = maxChars - kept;
      // Do not split an emoji or other astral character in half.
      if (n > 0 && (piece.charCodeAt(n - 1) & 0xfc00) === 0xd800) n--;
      piece = piece.slice(0, n);
      full = true;
    }
    if (piece === '') return;
    kept += piece.length;
    const last = segments[segments.length - 1];
    if (last && sameStyle(last.style, style)) segments[segments.length - 1] = { text: last.text + piece, style: last.style };
    else segments.push({ text: piece, style });
  };

  const re = new RegExp(TOKEN);
  let at = 0;
  for (let m = re.exec(text); m; m = re.exec(text)) {
    add(text.slice(at, m.index));
    at = re.lastIndex;
    if (m[0] === '\r') {
      segments = [];
      kept = 0;
      total = 0;
      full = false;
    } else if (m[2] === 'm') {
      style = applySgr(style, m[1]);
    }
  }
  add(text.slice(at));
  return { segments, end: style, more: total - kept };
}

const CUBE = [0, 95, 135, 175, 215, 255];

/** CSS colour of a palette entry; the 16 basic ones follow the theme through CSS variables. */
export function colourCss(colour: AnsiColour): string {
  if (typeof colour === 'string') return colour;
  if (colour < 16) return `var(--kelt-term-c${colour})`;
  if (colour < 232) {
    const n = colour - 16;
    return hex(CUBE[Math.floor(n / 36)], CUBE[Math.floor(n / 6) % 6], CUBE[n % 6]);
  }
  const grey = 8 + (colour - 232) * 10;
  return hex(grey, grey, grey);
}
