// Which addresses from the model may become a link or a picture. Everything is judged after the
// browser's own URL parsing, so tabs, newlines, case or leading spaces cannot disguise a scheme.

const LINK_SCHEMES = new Set(['http:', 'https:', 'mailto:']);

// Pictures the browser decodes itself; SVG is left out because it is a document that can carry script.
const DATA_PICTURE = /^data:image\/(?:png|jpeg|gif|webp)(?:;base64)?,/i;

function parse(address: string): URL | null {
  try {
    return new URL(address);
  } catch {
    return null;
  }
}

/** The address to hand to the host's link handler, or null when it must stay plain text. */
export function linkUrl(address: string): string | null {
  const url = parse(address);
  return url && LINK_SCHEMES.has(url.protocol) ? url.href : null;
}

/** The address an <img> may load, or null when the picture must not be shown. */
export function pictureUrl(address: string): string | null {
  const url = parse(address);
  if (!url) return null;
  if (url.protocol === 'https:') return url.href;
  return url.protocol === 'data:' && DATA_PICTURE.test(url.href) ? url.href : null;
}
