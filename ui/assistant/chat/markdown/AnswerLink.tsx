// A link from the model: only http(s) and mailto become links, and a click goes to the host's
// link handler instead of moving this page. Anything else shows its text only.
import type { MouseEvent, ReactNode } from 'react';
import { useAnswerActions } from './answer_actions';
import { linkUrl } from './safe_urls';

export function AnswerLink({ href, children }: { href: string; children: ReactNode }) {
  const { openLink } = useAnswerActions();
  const url = linkUrl(href);
  if (!url) return <span className="kelt-md-inert-link">{children}</span>;
  const open = (event: MouseEvent) => {
    event.preventDefault();
    openLink(url);
  };
  const keepPage = (event: MouseEvent) => event.preventDefault();
  return (
    <a href={url} className="kelt-md-link" onClick={open} onAuxClick={keepPage} title={url}>
      {children}
    </a>
  );
}
