// The vim key bindings are a large module that most sessions never use: fetched on first use.
import type { Extension } from '@codemirror/state';

let pending: Promise<() => Extension> | null = null;

export function loadVim(): Promise<() => Extension> {
  pending ??= import('@replit/codemirror-vim').then(
    (module) => () => module.vim(),
    (err) => {
      pending = null; // a later switch may try again
      throw err;
    },
  );
  return pending;
}
