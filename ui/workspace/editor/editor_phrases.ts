// CodeMirror's own words (the diff's per-change buttons, the search panel) in the interface's language.
import { EditorState, type Extension } from '@codemirror/state';

const SPANISH: Record<string, string> = {
  Accept: 'Aceptar',
  Reject: 'Rechazar',
  Find: 'Buscar',
  Replace: 'Reemplazar',
  next: 'siguiente',
  previous: 'anterior',
  all: 'todo',
  'match case': 'mayúsculas',
  regexp: 'expresión regular',
  'by word': 'palabra completa',
  replace: 'reemplazar',
  'replace all': 'reemplazar todo',
  close: 'cerrar',
  'Go to line': 'Ir a la línea',
  go: 'ir',
  'Folded lines': 'Líneas plegadas',
  'Unfolded lines': 'Líneas desplegadas',
  'Fold line': 'Plegar línea',
  'Unfold line': 'Desplegar línea',
};

/** English is CodeMirror's own language: nothing to translate. */
export function phrasesFor(language: string): Extension {
  return language.startsWith('es') ? EditorState.phrases.of(SPANISH) : [];
}
