// Builds the one CodeMirror view of the workspace and the handle the screen drives it with.
import { Annotation, Compartment, EditorState, type Extension } from '@codemirror/state';
import {
  EditorView,
  crosshairCursor,
  drawSelection,
  dropCursor,
  highlightActiveLine,
  highlightActiveLineGutter,
  highlightSpecialChars,
  keymap,
  lineNumbers,
  rectangularSelection,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { bracketMatching, foldGutter, foldKeymap, indentOnInput } from '@codemirror/language';
import {
  autocompletion,
  closeBrackets,
  closeBracketsKeymap,
  completeAnyWord,
  completionKeymap,
} from '@codemirror/autocomplete';
import { highlightSelectionMatches, searchKeymap } from '@codemirror/search';
import type { EditorHandle, EditorLanguage, EditorProps } from './editor_api';
import { START_LANGUAGE } from './languages';
import { loadedLanguage, loadLanguage } from './language_support';
import { loadVim } from './vim_loader';
import { editorLook } from './editor_look';
import { ghostSuggestion, setGhost, shownGhost } from './ghost_suggestion';
import { reviewExtension } from './review_view';
import { hoverWordAt, lineAndColumn, linesAround } from './editor_events';

export const INITIAL_TEXT = '// KELT Nexus — Iniciando motor predictivo IA...';

/** Marks document replacements that load text rather than edit it. */
const loading = Annotation.define<true>();

type Events = Omit<EditorProps, 'vimEnabled' | 'onReady'>;

export interface EditorController {
  view: EditorView;
  handle: EditorHandle;
  setVim(enabled: boolean): void;
  /** CodeMirror's own words in the interface's language (see editor_phrases.ts). */
  setPhrases(phrases: Extension): void;
  destroy(): void;
}

export interface EditorOptions {
  vimEnabled: boolean;
  /** Read on every report, so the caller may swap its callbacks at any time. */
  events: () => Events;
}

export function createEditor(parent: HTMLElement, options: EditorOptions): EditorController {
  const { events } = options;
  const slots = {
    vim: new Compartment(),
    ghost: new Compartment(),
    language: new Compartment(),
    review: new Compartment(),
    phrases: new Compartment(),
  };
  // The suggestion stays remembered after an edit hides its ghost, until accepted or cleared.
  let remembered: string | null = null;
  let vimOn = options.vimEnabled;

  const onAccept = (shown: string): void => {
    const text = remembered ?? shown;
    remembered = null;
    events().onGhostAccept?.(text);
  };

  const reportCursor = (state: EditorState): void => {
    const { line, column } = lineAndColumn(state.doc, state.selection.main.head);
    events().onCursorChange?.(line, column);
  };
  // A cursor report re-renders the workspace around the editor (the status bar shows the position).
  // It goes out after the frame that shows the edit, at most once a frame, so that render never
  // stands between a key and its paint.
  let cursorQueued = false;
  const queueCursorReport = (): void => {
    if (cursorQueued) return;
    cursorQueued = true;
    requestAnimationFrame(() =>
      setTimeout(() => {
        cursorQueued = false;
        if (!destroyed) reportCursor(view.state);
      }, 0),
    );
  };
  let destroyed = false;

  const reporter = EditorView.updateListener.of((update) => {
    if (update.docChanged || update.selectionSet) queueCursorReport();
    if (update.selectionSet && !update.docChanged) events().onCaretMoved?.();
    if (!update.docChanged || update.transactions.some((tr) => tr.annotation(loading))) return;
    const ev = events();
    ev.onDocChange?.();
    if (ev.onContentChange) {
      const state = update.state;
      const head = state.selection.main.head;
      const line = state.doc.lineAt(head);
      const around = linesAround(state.doc, line.number);
      ev.onContentChange(around.linesBefore, around.linesAfter, around.cursorLine, head - line.from);
    }
  });

  const build = (contents: Record<keyof typeof slots, Extension>): Extension[] => [
    // Vim first so its keys come before every other keymap.
    slots.vim.of(contents.vim),
    slots.ghost.of(contents.ghost),
    slots.phrases.of(contents.phrases),
    lineNumbers(),
    highlightActiveLineGutter(),
    highlightSpecialChars(),
    history(),
    foldGutter(),
    drawSelection(),
    dropCursor(),
    EditorState.allowMultipleSelections.of(true),
    indentOnInput(),
    bracketMatching(),
    closeBrackets(),
    autocompletion(),
    EditorState.languageData.of(() => [{ autocomplete: completeAnyWord }]),
    rectangularSelection(),
    crosshairCursor(),
    highlightActiveLine(),
    highlightSelectionMatches(),
    keymap.of([
      ...closeBracketsKeymap,
      ...defaultKeymap,
      ...searchKeymap,
      ...historyKeymap,
      ...foldKeymap,
      ...completionKeymap,
      indentWithTab,
    ]),
    EditorView.lineWrapping,
    slots.language.of(contents.language),
    slots.review.of(contents.review),
    editorLook,
    reporter,
  ];

  const currentContents = (state: EditorState): Record<keyof typeof slots, Extension> => ({
    vim: slots.vim.get(state) ?? [],
    ghost: slots.ghost.get(state) ?? [],
    language: slots.language.get(state) ?? [],
    review: slots.review.get(state) ?? [],
    phrases: slots.phrases.get(state) ?? [],
  });

  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: INITIAL_TEXT,
      extensions: build({
        vim: [],
        ghost: ghostSuggestion(onAccept),
        language: loadedLanguage(START_LANGUAGE.language)!,
        review: [],
        phrases: [],
      }),
    }),
  });

  // The vim bindings are fetched the first time they are switched on.
  function applyVim(): void {
    if (!vimOn) return view.dispatch({ effects: slots.vim.reconfigure([]) });
    void loadVim().then(
      (makeVim) => {
        if (vimOn && !destroyed) view.dispatch({ effects: slots.vim.reconfigure(makeVim()) });
      },
      (err) => console.error('Error cargando los atajos de Vim:', err),
    );
  }
  if (vimOn) applyVim();

  const onPointerMove = (event: MouseEvent): void => {
    let pos: number | null = null;
    try {
      pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
    } catch {
      pos = null; // no layout to measure against
    }
    events().onHoverWord?.(hoverWordAt(view.state, pos), event.clientX, event.clientY);
  };
  const onPointerLeave = (event: MouseEvent): void => {
    events().onHoverWord?.('', event.clientX, event.clientY);
  };
  view.dom.addEventListener('mousemove', onPointerMove);
  view.dom.addEventListener('mouseleave', onPointerLeave);

  let wantedLanguage: EditorLanguage = START_LANGUAGE.language;
  const handle: EditorHandle = {
    setContent(text) {
      // A fresh state, so undo cannot return to the previous file's text.
      view.setState(EditorState.create({ doc: text, extensions: build(currentContents(view.state)) }));
      reportCursor(view.state);
    },
    getContent: () => view.state.doc.toString(),
    setLanguage(language: EditorLanguage) {
      wantedLanguage = language;
      const ready = loadedLanguage(language);
      if (ready) return view.dispatch({ effects: slots.language.reconfigure(ready) });
      // A grammar still on its way is dropped if another language was chosen meanwhile.
      void loadLanguage(language).then(
        (extension) => {
          if (wantedLanguage === language) view.dispatch({ effects: slots.language.reconfigure(extension) });
        },
        (err) => console.error('Error cargando el lenguaje del editor:', err),
      );
    },
    getSelectedText() {
      const main = view.state.selection.main;
      return main.empty ? '' : view.state.sliceDoc(main.from, main.to);
    },
    getSelectionOffsets() {
      const main = view.state.selection.main;
      return { start: main.from, end: main.to };
    },
    setReviewMode(original, proposed) {
      view.dispatch({
        changes: { from: 0, to: view.state.doc.length, insert: proposed },
        effects: slots.review.reconfigure(reviewExtension(original)),
        annotations: loading.of(true),
      });
    },
    exitReviewMode() {
      view.dispatch({ effects: slots.review.reconfigure([]) });
    },
    setSuggestion(text) {
      remembered = text;
      view.dispatch({ effects: setGhost.of(text) });
    },
    clearSuggestion() {
      const text = remembered;
      remembered = null;
      if (text !== null) events().onGhostReject?.(text);
      if (shownGhost(view.state) !== null) view.dispatch({ effects: setGhost.of(null) });
    },
    focus: () => view.focus(),
  };

  return {
    view,
    handle,
    setPhrases(phrases) {
      view.dispatch({ effects: slots.phrases.reconfigure(phrases) });
    },
    setVim(enabled) {
      if (enabled === vimOn) return;
      vimOn = enabled;
      applyVim();
    },
    destroy() {
      destroyed = true;
      view.dom.removeEventListener('mousemove', onPointerMove);
      view.dom.removeEventListener('mouseleave', onPointerLeave);
      view.destroy();
    },
  };
}
