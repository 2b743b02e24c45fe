// Decides whether a file can go into the editor, and reads it when it can.
import type { FileStatus } from '../../lib/types';
import type { FileNotice, SessionHost } from './session_api';
import type { SessionTexts } from './texts';

export const MAX_EDITOR_BYTES = 5 * 1024 * 1024;
const IMAGE_NAME = /\.(png|jpe?g|webp|gif)$/i;

export type GuardResult =
  | { kind: 'text'; text: string; status: FileStatus }
  | { kind: 'notice'; notice: FileNotice }
  | { kind: 'failed'; error: unknown };

function errorMessage(err: unknown): string {
  if (typeof err === 'string') return err;
  if (err instanceof Error) return err.message;
  return String(err);
}

function megabytes(bytes: number): string {
  return (bytes / (1024 * 1024)).toFixed(1);
}

export async function loadForEditor(host: SessionHost, path: string, texts: SessionTexts): Promise<GuardResult> {
  const notice = (kind: FileNotice['kind'], message: string): GuardResult => ({
    kind: 'notice',
    notice: { path, kind, message },
  });
  let status: FileStatus;
  try {
    status = await host.getFileStatus(path);
  } catch (error) {
    return { kind: 'failed', error };
  }
  if (!status.is_file) return notice('unreadable', texts.unreadable);
  if (status.size_bytes > MAX_EDITOR_BYTES) return notice('too-large', texts.tooLarge(megabytes(status.size_bytes)));
  if (IMAGE_NAME.test(path)) return notice('image', texts.image);
  let text: string;
  try {
    text = await host.readFileContent(path);
  } catch (error) {
    if (errorMessage(error).includes('valid UTF-8')) return notice('not-utf8', texts.notUtf8);
    return { kind: 'failed', error };
  }
  if (text.includes('\u0000')) return notice('binary', texts.binary);
  return { kind: 'text', text, status };
}

export function sameStatus(a: FileStatus | undefined, b: FileStatus): boolean {
  return !!a && a.size_bytes === b.size_bytes && a.modified_ms === b.modified_ms;
}
