// A square icon button whose title is also its accessible name.
import type { ButtonHTMLAttributes, ReactNode } from 'react';

type Props = Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'title'> & { title: string; children: ReactNode };

export function IconButton({ title, children, className, ...rest }: Props) {
  return (
    <button type="button" className={className ? `kw-icon-btn ${className}` : 'kw-icon-btn'} title={title} aria-label={title} {...rest}>
      {children}
    </button>
  );
}
