// Checkpoints against a real folder.
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { CHECKPOINT_FOLDER, checkpointPath, type CheckpointRef } from './checkpoint_file';
import { createCheckpoints, type Checkpoints } from './checkpoints';
import { fsHost } from './fs_test_host';
import { CHECKPOINT_TEXTS } from './texts';

const texts = CHECKPOINT_TEXTS['es-LA'];

let project: string;
let clock: number;
const file = (name: string) => path.join(project, name);
const read = (name: string) => readFileSync(file(name), 'utf8');
const stored = () => readdirSync(path.join(project, CHECKPOINT_FOLDER)).sort();

function setup(limits?: { count: number; bytes: number }): Checkpoints {
  // Each request a millisecond later, so ids sort as the requests came.
  return createCheckpoints({ host: fsHost, texts: () => texts, limits, now: () => new Date(clock++) });
}

/** What the agent does for write_file: record, then write. */
async function agentWrite(ref: ReturnType<Checkpoints['begin']>, name: string, text: string) {
  await ref.beforeWrite(file(name), text);
  await fsHost.saveFileContent(file(name), text);
}

beforeEach(() => {
  project = mkdtempSync(path.join(os.tmpdir(), 'kelt-checkpoints-'));
  clock = Date.UTC(2026, 11, 16, 20, 0, 0);
  writeFileSync(file('a.ts'), 'const a = 1;\n');
  writeFileSync(file('b.ts'), 'const b = 2;\n');
});
afterEach(() => rmSync(project, { recursive: true, force: true }));

describe('checkpoints', () => {
  it('undo restores every changed file to its text before the request and removes created ones', async () => {
    const checkpoints = setup();
    const request = checkpoints.begin(project, 'cambia a y b');
    await agentWrite(request, 'a.ts', 'const a = 10;\n');
    await agentWrite(request, 'a.ts', 'const a = 100;\n'); // the earlier text is kept once
    await agentWrite(request, 'b.ts', 'const b = 20;\n');
    await agentWrite(request, 'nuevo/c.ts', 'export {};\n');
    expect(read('.kelt/.gitignore')).toContain('*');

    const outcome = await checkpoints.undo(request.ref, { confirmed: false, unsaved: new Set() });

    expect(outcome).toEqual({ kind: 'undone', restored: [file('a.ts'), file('b.ts')], removed: [file('nuevo/c.ts')], failed: [] });
    expect([read('a.ts'), read('b.ts')]).toEqual(['const a = 1;\n', 'const b = 2;\n']);
    expect(existsSync(file('nuevo/c.ts'))).toBe(false);
  });

  it('a request that wrote nothing leaves no checkpoint on disk', () => {
    const request = setup().begin(project, 'solo una pregunta');
    expect(request.hasFiles()).toBe(false);
    expect(existsSync(path.join(project, CHECKPOINT_FOLDER))).toBe(false);
  });

  const userChanges: [string, () => void, string[]][] = [
    ['edited on disk', () => writeFileSync(file('b.ts'), 'const b = 21;\n'), []],
    ['unsaved in the editor', () => {}, ['b.ts']],
    ['deleted', () => unlinkSync(file('b.ts')), []],
  ];
  for (const [how, change, unsavedNames] of userChanges) {
    it(`a file the user changed since (${how}) is named and stops the undo until confirmed`, async () => {
      const checkpoints = setup();
      const request = checkpoints.begin(project, 'cambia a y b');
      await agentWrite(request, 'a.ts', 'const a = 10;\n');
      await agentWrite(request, 'b.ts', 'const b = 20;\n');
      change();
      const unsaved = new Set(unsavedNames.map(file));

      expect(await checkpoints.undo(request.ref, { confirmed: false, unsaved })).toEqual({ kind: 'changed', paths: [file('b.ts')] });
      expect(read('a.ts')).toBe('const a = 10;\n'); // nothing was touched

      const outcome = await checkpoints.undo(request.ref, { confirmed: true, unsaved });
      expect(outcome.kind).toBe('undone');
      expect([read('a.ts'), read('b.ts')]).toEqual(['const a = 1;\n', 'const b = 2;\n']);
    });
  }

  it('a file already back as before is left alone; a second undo finds nothing to do', async () => {
    const checkpoints = setup();
    const request = checkpoints.begin(project, 'cambia a');
    await agentWrite(request, 'a.ts', 'const a = 10;\n');
    await agentWrite(request, 'c.ts', 'nuevo\n');
    writeFileSync(file('a.ts'), 'const a = 1;\n');
    expect(await checkpoints.undo(request.ref, { confirmed: false, unsaved: new Set() })).toMatchObject({ restored: [], removed: [file('c.ts')] });
    expect(await checkpoints.undo(request.ref, { confirmed: false, unsaved: new Set() })).toEqual({ kind: 'undone', restored: [], removed: [], failed: [] });
  });

  it('an accepted review belongs to the request that proposed it, even after the next request began', async () => {
    const checkpoints = setup();
    const first = checkpoints.begin(project, 'propón un cambio');
    const review = { path: file('a.ts'), originalCode: 'const a = 1;\n', newCode: 'const a = 2;\n' };
    checkpoints.proposed(first, review);
    const second = checkpoints.begin(project, 'otra cosa');
    // The user touched the file before accepting: the text at acceptance is what undo brings back.
    writeFileSync(file('a.ts'), 'const a = 1; // mío\n');
    await checkpoints.beforeReviewWrite(review, 'const a = 2;\n');
    writeFileSync(file('a.ts'), 'const a = 2;\n');

    expect([first.hasFiles(), second.hasFiles()]).toEqual([true, false]);
    await checkpoints.undo(first.ref, { confirmed: false, unsaved: new Set() });
    expect(read('a.ts')).toBe('const a = 1; // mío\n');
  });

  it("a review of the same file with other texts (the editor's own proposal) is not recorded", async () => {
    const checkpoints = setup();
    const request = checkpoints.begin(project, 'propón');
    checkpoints.proposed(request, { path: file('a.ts'), originalCode: 'const a = 1;\n', newCode: 'const a = 2;\n' });
    await checkpoints.beforeReviewWrite({ path: file('a.ts'), originalCode: 'const a = 1;\n', newCode: 'const a = 3;\n' }, 'const a = 3;\n');
    expect(request.hasFiles()).toBe(false);
  });

  it('keeps only the newest checkpoints within the count, and fewer when they pass the size', async () => {
    const checkpoints = setup({ count: 3, bytes: 1000 });
    const refs: CheckpointRef[] = [];
    for (let i = 0; i < 5; i++) {
      const request = checkpoints.begin(project, `petición ${i}`);
      await agentWrite(request, 'a.ts', `const a = ${i};\n`);
      refs.push(request.ref);
    }
    expect(stored()).toEqual(refs.slice(2).map((r) => `${r.id}.json`));

    const big = checkpoints.begin(project, 'grande');
    await agentWrite(big, 'big.txt', 'x');
    await agentWrite(big, 'a.ts', 'y'.repeat(10)); // keeps a.ts's text of before
    writeFileSync(file('b.ts'), 'z'.repeat(600));
    await agentWrite(big, 'b.ts', 'w');
    // The newest alone nearly fills the size: the older ones go, the newest stays.
    expect(stored()).toEqual([`${big.ref.id}.json`]);
    expect(await checkpoints.undo(refs[0], { confirmed: false, unsaved: new Set() })).toEqual({ kind: 'failed', error: texts.missing });
  });

  it('refuses a change whose earlier state cannot be kept: too large for the limit, or not text', async () => {
    const checkpoints = setup({ count: 20, bytes: 1024 * 1024 });
    writeFileSync(file('grande.txt'), 'g'.repeat(1024 * 1024 + 1));
    await expect(checkpoints.begin(project, 'x').beforeWrite(file('grande.txt'), '')).rejects.toThrow(texts.tooLarge(1));
    writeFileSync(file('imagen.bin'), Buffer.from([0xff, 0xfe, 0x00]));
    await expect(checkpoints.begin(project, 'y').beforeWrite(file('imagen.bin'), '')).rejects.toThrow(`No se pudo guardar el estado previo de ${file('imagen.bin')}`);
  });

  const damage: [string, string][] = [
    ['not JSON', '{"version":1,"id":'],
    ['the wrong shape', '{"version":1,"id":"x","created":"","request":"","files":[{"path":1}]}'],
    ['another version', '{"version":99,"id":"x","created":"","request":"","files":[]}'],
  ];
  for (const [what, text] of damage) {
    it(`a checkpoint file that is ${what} fails the undo with a clear error and touches nothing`, async () => {
      const checkpoints = setup();
      const request = checkpoints.begin(project, 'cambia a');
      await agentWrite(request, 'a.ts', 'const a = 10;\n');
      writeFileSync(checkpointPath(project, request.ref.id), text);
      const outcome = await checkpoints.undo(request.ref, { confirmed: true, unsaved: new Set() });
      expect(outcome).toEqual({ kind: 'failed', error: texts.damaged(checkpointPath(project, request.ref.id)) });
      expect(read('a.ts')).toBe('const a = 10;\n');
    });
  }
});
