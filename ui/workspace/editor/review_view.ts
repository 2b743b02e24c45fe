// The unified diff shown while the user reviews a proposed change.
import type { Extension } from '@codemirror/state';
import { unifiedMergeView } from '@codemirror/merge';

export function reviewExtension(original: string): Extension {
  return unifiedMergeView({
    original,
    highlightChanges: true,
    gutter: true,
    syntaxHighlightDeletions: true,
    syntaxHighlightDeletionsMaxLength: 3000,
    mergeControls: true,
  });
}
