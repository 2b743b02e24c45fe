// The image answer carries its picture as a lone <img> tag. Only its address and description are
// read from it; the tag itself is never handed to the page.
import { decodeEntities } from './entities';

const LONE_IMG = /^<img\b([^<>]*?)\/?>$/i;

function attribute(attributes: string, name: string): string | null {
  const found = new RegExp(`(?:^|\\s)${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)'|([^\\s"'=<>\`]+))`, 'i').exec(attributes);
  if (!found) return null;
  return decodeEntities(found[1] ?? found[2] ?? found[3]);
}

/** The address and description of a raw HTML fragment that is exactly one <img>, else null. */
export function rawPicture(html: string): { src: string; alt: string } | null {
  const tag = LONE_IMG.exec(html.trim());
  if (!tag) return null;
  const src = attribute(tag[1], 'src');
  return src === null ? null : { src, alt: attribute(tag[1], 'alt') ?? '' };
}
