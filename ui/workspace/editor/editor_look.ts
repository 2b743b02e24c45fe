// The editor's colours: transparent over the workspace backdrop, cyan cursor, violet selection.
// Syntax colours are CSS variables (editor.css) so that the light theme gets a readable palette.
import { EditorView } from '@codemirror/view';
import { HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { tags as t } from '@lezer/highlight';

const CYAN = '#00f5d4';

export const editorTheme = EditorView.theme(
  {
    '&': { height: '100%', backgroundColor: 'transparent', color: 'var(--editor-text, #f8fafc)' },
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

// The tag groups of the One Dark palette, each colour a variable.
export const syntaxColours = HighlightStyle.define([
  { tag: t.keyword, color: 'var(--syn-keyword)' },
  { tag: [t.name, t.deleted, t.character, t.propertyName, t.macroName], color: 'var(--syn-name)' },
  { tag: [t.function(t.variableName), t.labelName], color: 'var(--syn-function)' },
  { tag: [t.color, t.constant(t.name), t.standard(t.name)], color: 'var(--syn-constant)' },
  { tag: [t.definition(t.name), t.separator], color: 'var(--syn-text)' },
  {
    tag: [t.typeName, t.className, t.number, t.changed, t.annotation, t.modifier, t.self, t.namespace],
    color: 'var(--syn-type)',
  },
  { tag: [t.operator, t.operatorKeyword, t.url, t.escape, t.regexp, t.special(t.string)], color: 'var(--syn-operator)' },
  { tag: [t.meta, t.comment], color: 'var(--syn-comment)' },
  { tag: t.strong, fontWeight: 'bold' },
  { tag: t.emphasis, fontStyle: 'italic' },
  { tag: t.strikethrough, textDecoration: 'line-through' },
  { tag: t.link, color: 'var(--syn-comment)', textDecoration: 'underline' },
  { tag: t.heading, fontWeight: 'bold', color: 'var(--syn-name)' },
  { tag: [t.atom, t.bool, t.special(t.variableName)], color: 'var(--syn-constant)' },
  { tag: [t.processingInstruction, t.string, t.inserted], color: 'var(--syn-string)' },
  { tag: t.invalid, color: 'var(--syn-invalid)' },
]);

export const editorLook = [editorTheme, syntaxHighlighting(syntaxColours)];
