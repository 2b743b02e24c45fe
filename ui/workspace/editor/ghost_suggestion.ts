// One inline suggestion drawn after the main cursor; Tab takes it in.
import { EditorState, Prec, StateEffect, StateField, type Extension } from '@codemirror/state';
import { Decoration, EditorView, WidgetType, keymap } from '@codemirror/view';

export const setGhost = StateEffect.define<string | null>();

/** The ghost text being shown, or null. Any document change, or the cursor moving, removes it. */
export const ghostField = StateField.define<string | null>({
  create: () => null,
  update(value, tr) {
    let next = tr.docChanged || tr.selection ? null : value;
    for (const effect of tr.effects) if (effect.is(setGhost)) next = effect.value || null;
    return next;
  },
});

class GhostWidget extends WidgetType {
  constructor(readonly text: string) {
    super();
  }
  override eq(other: GhostWidget): boolean {
    return other.text === this.text;
  }
  toDOM(): HTMLElement {
    const span = document.createElement('span');
    span.className = 'cm-ghost-suggestion';
    span.textContent = this.text;
    return span;
  }
  override ignoreEvent(): boolean {
    return true;
  }
}

const ghostDecorations = EditorView.decorations.compute([ghostField, 'selection'], (state: EditorState) => {
  const text = state.field(ghostField);
  if (text === null) return Decoration.none;
  const at = state.selection.main.head;
  return Decoration.set([Decoration.widget({ widget: new GhostWidget(text), side: 1 }).range(at)]);
});

export function shownGhost(state: EditorState): string | null {
  return state.field(ghostField, false) ?? null;
}

/** Inserts the shown ghost at the main cursor; false (Tab keeps its meaning) when none is shown. */
export function acceptGhost(view: EditorView): string | null {
  const text = shownGhost(view.state);
  if (text === null) return null;
  const at = view.state.selection.main.head;
  view.dispatch({
    changes: { from: at, insert: text },
    selection: { anchor: at + text.length },
    effects: setGhost.of(null),
    userEvent: 'input.complete',
    scrollIntoView: true,
  });
  return text;
}

/** The ghost's state, drawing and Tab key; `onAccept` hears the accepted text. */
export function ghostSuggestion(onAccept: (text: string) => void): Extension {
  return [
    ghostField,
    ghostDecorations,
    Prec.high(
      keymap.of([
        {
          key: 'Tab',
          run: (view) => {
            const text = acceptGhost(view);
            if (text === null) return false;
            onAccept(text);
            return true;
          },
        },
      ]),
    ),
  ];
}
