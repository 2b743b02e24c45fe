// Inline Markdown (inside paragraphs, headings, cells and list items) as React nodes. Text always
// reaches the page as text nodes, so no string from the model is ever parsed as HTML.
import type { ReactNode } from 'react';
import type { MarkedToken, Token } from 'marked';
import { AnswerLink } from './AnswerLink';
import { AnswerPicture } from './AnswerPicture';
import { decodeEntities } from './entities';
import { rawPicture } from './raw_picture';

export function InlineTokens({ tokens }: { tokens: Token[] | undefined }) {
  return <>{tokens?.map((token, index) => <InlineToken key={index} token={token} />)}</>;
}

/** Raw HTML shows as the text it was written as; a lone <img> is rebuilt from its address. */
export function RawHtml({ html }: { html: string }) {
  const picture = rawPicture(html);
  if (!picture) return <>{html}</>;
  return <AnswerPicture src={picture.src} alt={picture.alt} fallback={html} />;
}

export function TaskBox({ checked }: { checked: boolean }) {
  return <input type="checkbox" className="kelt-md-task" checked={checked} disabled readOnly />;
}

function InlineToken({ token }: { token: Token }): ReactNode {
  const known = token as MarkedToken;
  switch (known.type) {
    case 'text':
      return known.tokens ? <InlineTokens tokens={known.tokens} /> : decodeEntities(known.text);
    case 'escape':
      return known.text;
    case 'strong':
      return <strong><InlineTokens tokens={known.tokens} /></strong>;
    case 'em':
      return <em><InlineTokens tokens={known.tokens} /></em>;
    case 'del':
      return <del><InlineTokens tokens={known.tokens} /></del>;
    case 'codespan':
      return <code className="kelt-md-inline-code">{known.text}</code>;
    case 'br':
      return <br />;
    case 'link':
      return <AnswerLink href={decodeEntities(known.href)}><InlineTokens tokens={known.tokens} /></AnswerLink>;
    case 'image': {
      const alt = decodeEntities(known.text);
      return <AnswerPicture src={decodeEntities(known.href)} alt={alt} fallback={alt} />;
    }
    case 'html':
      return <RawHtml html={known.text} />;
    case 'checkbox':
      return <TaskBox checked={known.checked} />;
    default:
      return token.raw;
  }
}
