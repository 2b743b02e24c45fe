import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AgentWorkspace } from '../agent/types';
import { createCheckpoints } from '../checkpoints/checkpoints';
import { fsHost } from '../checkpoints/fs_test_host';
import { CHECKPOINT_TEXTS } from '../checkpoints/texts';
import { createAnswerCheckpoints } from './answer_checkpoints';
import { createChatList } from './chat_state';
import type { SendDeps } from './send_request';

let project: string;
const file = (name: string) => path.join(project, name);

beforeEach(() => {
  project = mkdtempSync(path.join(os.tmpdir(), 'kelt-answers-'));
  writeFileSync(file('a.ts'), 'antes\n');
});
afterEach(() => rmSync(project, { recursive: true, force: true }));

function setup() {
  const list = createChatList();
  const store = vi.fn();
  const restored = vi.fn(async () => {});
  const checkpoints = createCheckpoints({ host: fsHost, texts: () => CHECKPOINT_TEXTS['es-LA'] });
  const answers = createAnswerCheckpoints(list, checkpoints, {
    unsavedFiles: () => new Set(),
    filesRestored: restored,
    store,
  });
  const base: AgentWorkspace = { openProject: async () => {}, openFile: async () => {}, proposeReview: async () => {} };
  const workspace = answers.workspace(base);
  /** One request whose agent run is `agent`, through the send pipeline's wrapped parts. */
  const request = (agent: () => Promise<void>) =>
    answers.sendDeps({ runAgent: agent } as unknown as SendDeps).runAgent({ text: 'cambia a' } as never, { path: project, index: null, topLevelNames: [] }, new AbortController().signal);
  const marked = () => list.store.get().messages.filter((m) => m.checkpoint).map((m) => m.text);
  return { list, answers, checkpoints, workspace, request, marked, store, restored };
}

describe('checkpoints in the chat', () => {
  it("the request's own answer gets the undo, also when its review is accepted after the request ended", async () => {
    const { list, answers, checkpoints, workspace, request, marked, store } = setup();
    const review = { path: file('a.ts'), originalCode: 'antes\n', newCode: 'después\n' };
    await request(async () => {
      answers.list.post({ role: 'tool', text: 'propone', toolName: 'replace_in_file' });
      await workspace.proposeReview(review.path, review.originalCode, review.newCode);
      answers.list.post({ role: 'ai', text: 'Listo.' });
      list.post({ role: 'ai', text: 'Abriste el proyecto' }); // the workspace's own note, not the answer
    });
    expect(marked()).toEqual([]); // nothing written yet

    await checkpoints.beforeReviewWrite(review, review.newCode);
    writeFileSync(review.path, review.newCode);
    expect(marked()).toEqual(['Listo.']);
    expect(store).toHaveBeenCalledTimes(1);
  });

  it('undo reports what it restored by project path, marks the answer undone, and waits while a request runs', async () => {
    const { list, answers, workspace, request, restored } = setup();
    await request(async () => {
      await workspace.recordWrite!(file('a.ts'), 'después\n');
      writeFileSync(file('a.ts'), 'después\n');
      await workspace.recordWrite!(file('src/b.ts'), 'b\n');
      await fsHost.saveFileContent(file('src/b.ts'), 'b\n');
      answers.list.post({ role: 'ai', text: 'Listo.' });
    });
    const ref = list.store.get().messages.at(-1)!.checkpoint!;

    list.store.set({ running: true });
    expect(await answers.undo(ref, false)).toEqual({ kind: 'failed', error: CHECKPOINT_TEXTS['es-LA'].busy });
    expect(readFileSync(file('a.ts'), 'utf8')).toBe('después\n');
    list.store.set({ running: false });

    await answers.undo(ref, false);
    expect(readFileSync(file('a.ts'), 'utf8')).toBe('antes\n');
    expect(list.store.get().messages.at(-1)!.text).toBe('↩️ **Cambios deshechos.**\n- Restaurado: `a.ts`\n- Eliminado: `src/b.ts`');
    expect(list.store.get().messages.find((m) => m.text === 'Listo.')!.checkpoint!.undone).toBe(true);
    expect(restored).toHaveBeenCalledWith(expect.objectContaining({ restored: [file('a.ts')], removed: [file('src/b.ts')] }));
  });
});
