// The host's file commands played by node:fs with the host's own rules (parents created on save,
// text must be UTF-8, one-level listings), for tests against a real folder.
import { mkdirSync, readdirSync, readFileSync, statSync, unlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { CheckpointHost } from './checkpoint_store';

export const fsHost: CheckpointHost = {
  async readFileContent(p) {
    return new TextDecoder('utf-8', { fatal: true }).decode(readFileSync(p));
  },
  async saveFileContent(p, content) {
    mkdirSync(path.dirname(p), { recursive: true });
    writeFileSync(p, content);
  },
  async deleteFile(p) {
    unlinkSync(p);
  },
  async getFileStatus(p) {
    const s = statSync(p);
    return { size_bytes: s.size, modified_ms: s.mtimeMs, is_file: s.isFile() };
  },
  async getDirectoryTree(p) {
    return readdirSync(p, { withFileTypes: true }).map((d) => ({ name: d.name, path: path.join(p, d.name), is_dir: d.isDirectory(), children: [] }));
  },
};
