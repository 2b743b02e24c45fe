// The edit-selection box's request: the selection (or the whole file) rewritten from an
// instruction, streamed into the editor's review mode as it arrives.
import { streamRewrite } from '../providers/chat_turn';
import type { ProviderRecord } from '../providers/types';

const FENCE = '```';

export const EDIT_SYSTEM_PROMPT = [
  'Eres un asistente de programación experto en refactorización y edición de código. ',
  'Se te proporcionará el código original y una instrucción para modificarlo.',
  'Debes responder ÚNICAMENTE con el código resultante modificado.',
  `NO uses bloques de código con triple comilla invertida (${FENCE}).`,
  'NO incluyas ninguna explicación, texto adicional, comentarios de introducción ni de cierre.',
  'Devuelve SOLO el código limpio listo para ser insertado.',
].join('\n');

export function editUserPrompt(code: string, instruction: string): string {
  return `Código Original:\n${code}\n\nInstrucción:\n${instruction}\n\nCódigo Modificado:`;
}

export interface EditTarget {
  path: string;
  original: string;
  /** Character offsets of the selection; equal when nothing is selected (the whole file is edited). */
  start: number;
  end: number;
}

/** The whole proposed file: the answer in place of the selection, or the answer alone without one. */
export function proposedText(target: EditTarget, answer: string): string {
  if (target.start === target.end) return answer;
  return target.original.slice(0, target.start) + answer + target.original.slice(target.end);
}

export interface EditRequest {
  record: ProviderRecord;
  target: EditTarget;
  instruction: string;
  /** Shows the proposal so far as a pending review of the file. */
  propose(path: string, original: string, proposed: string): void;
  /** Coalesces proposals (one per frame in the page), so a long answer does not redraw a diff per piece. */
  schedule?(run: () => void): void;
  stream?: typeof streamRewrite;
}

export async function runEditSelection(request: EditRequest): Promise<void> {
  const { target } = request;
  const code = target.start === target.end ? target.original : target.original.slice(target.start, target.end);
  const schedule = request.schedule ?? ((run: () => void) => requestAnimationFrame(run));
  let answer = '';
  let queued = false;
  const proposeNow = () => {
    queued = false;
    request.propose(target.path, target.original, proposedText(target, answer));
  };
  await (request.stream ?? streamRewrite)(request.record, EDIT_SYSTEM_PROMPT, editUserPrompt(code, request.instruction), (piece) => {
    answer += piece;
    if (!queued) {
      queued = true;
      schedule(proposeNow);
    }
  });
  // The last pieces are shown whatever the frame timing was.
  if (answer) proposeNow();
}
