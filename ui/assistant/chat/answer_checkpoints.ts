// Checkpoints in the chat: each agent request records the files it writes, its answer gets the
// undo once the request changed a file (also when a review of it is accepted after the request
// ended), and an undo says in the chat what it restored.
import type { AgentWorkspace } from '../agent/types';
import type { CheckpointRef } from '../checkpoints/checkpoint_file';
import type { Checkpoints } from '../checkpoints/checkpoints';
import type { RequestCheckpoint } from '../checkpoints/request_checkpoint';
import type { CheckpointTexts } from '../checkpoints/texts';
import type { UndoOutcome } from '../checkpoints/undo';
import { relativePath } from '../semantic/index_file';
import type { ChatList } from './chat_state';
import type { SendDeps } from './send_request';

export interface UndoHooks {
  /** Files with unsaved edits in the editor. */
  unsavedFiles(): ReadonlySet<string>;
  /** After an undo changed files on disk: the explorer and the open tabs catch up. */
  filesRestored(files: { restored: string[]; removed: string[] }): Promise<void>;
  /** Stores the chat: an answer changed outside a request (its undo came late, or was used). */
  store(): void;
}

export interface AnswerCheckpoints {
  /** The list the send pipeline posts through: it notes the messages of the running request. */
  list: ChatList;
  workspace<W extends AgentWorkspace>(workspace: W): W;
  sendDeps(deps: SendDeps): SendDeps;
  undo(ref: CheckpointRef, confirmed: boolean): Promise<UndoOutcome>;
}

interface Run {
  checkpoint: RequestCheckpoint;
  /** The newest "ai" message of the request, else its newest message of any kind. */
  answer: number | null;
  last: number | null;
}

export function undoneText(texts: CheckpointTexts, projectPath: string, outcome: Extract<UndoOutcome, { kind: 'undone' }>): string {
  const name = (path: string) => relativePath(projectPath, path);
  const lines = [
    ...outcome.restored.map((p) => texts.restored(name(p))),
    ...outcome.removed.map((p) => texts.removed(name(p))),
    ...outcome.failed.map((f) => texts.failed(name(f.path), f.error)),
  ];
  return lines.length ? [texts.restoredTitle, ...lines].join('\n') : texts.nothingToUndo;
}

export function createAnswerCheckpoints(list: ChatList, checkpoints: Checkpoints, hooks: UndoHooks): AnswerCheckpoints {
  let run: Run | null = null;

  /** Sets the message's reference; false when the message is gone or already has it. */
  function mark(id: number, ref: CheckpointRef): boolean {
    const { messages, ids } = list.store.get();
    const message = messages[ids.indexOf(id)];
    if (!message || message.checkpoint?.id === ref.id) return false;
    list.update(id, { ...message, checkpoint: { project: ref.project, id: ref.id } });
    return true;
  }

  function finished(current: Run) {
    const anchor = current.answer ?? current.last;
    if (anchor === null) return;
    const { checkpoint } = current;
    // Before the running flag goes off, so the request's own storing takes the reference along.
    if (checkpoint.hasFiles()) mark(anchor, checkpoint.ref);
    checkpoint.onRecorded(() => {
      if (mark(anchor, checkpoint.ref)) hooks.store();
    });
  }

  function markUndone(ref: CheckpointRef) {
    const { messages, ids } = list.store.get();
    messages.forEach((message, at) => {
      if (message.checkpoint?.id === ref.id) list.update(ids[at], { ...message, checkpoint: { ...message.checkpoint, undone: true } });
    });
  }

  return {
    list: {
      ...list,
      post(message) {
        const id = list.post(message);
        if (run) {
          run.last = id;
          if (message.role === 'ai') run.answer = id;
        }
        return id;
      },
    },
    workspace: (workspace) => ({
      ...workspace,
      recordWrite: async (path: string, content: string) => run?.checkpoint.beforeWrite(path, content),
      proposeReview(path: string, originalCode: string, newCode: string) {
        if (run) checkpoints.proposed(run.checkpoint, { path, originalCode, newCode });
        return workspace.proposeReview(path, originalCode, newCode);
      },
    }),
    sendDeps: (deps) => ({
      ...deps,
      async runAgent(request, project, signal) {
        const current: Run = { checkpoint: checkpoints.begin(project.path, request.text), answer: null, last: null };
        run = current;
        try {
          return await deps.runAgent(request, project, signal);
        } finally {
          if (run === current) run = null;
          finished(current);
        }
      },
    }),
    async undo(ref, confirmed) {
      const texts = checkpoints.texts();
      if (list.store.get().running) return { kind: 'failed', error: texts.busy };
      const outcome = await checkpoints.undo(ref, { confirmed, unsaved: hooks.unsavedFiles() });
      if (outcome.kind !== 'undone') return outcome;
      if (!outcome.failed.length) markUndone(ref);
      list.post({ role: 'ai', text: undoneText(texts, ref.project, outcome) });
      try {
        await hooks.filesRestored(outcome);
      } catch (error) {
        console.error('No se pudo refrescar el proyecto tras deshacer:', error);
      }
      hooks.store();
      return outcome;
    },
  };
}
