// The editor's colours: transparent over the workspace backdrop, cyan cursor, violet selection.
import { EditorView } from '@codemirror/view';
import { syntaxHighlighting } from '@codemirror/language';
import { oneDarkHighlightStyle } from '@codemirror/theme-one-dark';

const CYAN = '#00f5d4';

export const editorTheme = EditorView.theme(
  {
    '&': { height: '100%', backgroundColor: 'transparent', color: '#f8fafc' },
    '.cm-scroller': { overflow: 'auto' },
    '.cm-content': { caretColor: CYAN },
    '.cm-gutters': {
      backgroundColor: 'rgba(0,0,0,0.2)',
      color: '#666',
      borderRight: '1px solid rgba(255, 255, 255, 0.08)',
    },
    '.cm-activeLine': { backgroundColor: 'rgba(0, 245, 212, 0.05)' },
    '.cm-activeLineGutter': { backgroundColor: 'rgba(0, 245, 212, 0.1)', color: CYAN },
    '&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection':
      { backgroundColor: 'rgba(157, 78, 221, 0.4)' },
    '.cm-cursor, .cm-dropCursor': {
      borderLeft: `2px solid ${CYAN}`,
      boxShadow: `0 0 8px ${CYAN}`,
    },
  },
  { dark: true },
);

export const editorLook = [editorTheme, syntaxHighlighting(oneDarkHighlightStyle)];
