// A stand-in for the host's child processes: records each spawn and lets a test emit its events.
import { vi } from 'vitest';
import type { ChildProcess, spawnZsh } from '../../lib/bridge';
import type { ChildEvent } from '../../lib/types';
import { lineText } from './lines';
import type { TerminalSession } from './terminal_session';

export interface FakeChild {
  args: string[];
  options: Record<string, unknown>;
  emit: (e: ChildEvent) => void;
  handle: ChildProcess & { kill: ReturnType<typeof vi.fn>; detach: ReturnType<typeof vi.fn> };
}

export function fakeSpawn() {
  const children: FakeChild[] = [];
  const spawn: typeof spawnZsh = async (args, onEvent, options = {}) => {
    const handle = { pid: 100 + children.length, write: vi.fn(async () => {}), kill: vi.fn(async () => {}), detach: vi.fn() };
    children.push({ args, options, emit: onEvent, handle });
    return handle;
  };
  return { spawn, children };
}

/** A frame scheduler the test runs by hand. */
export function manualFrames() {
  const waiting: (() => void)[] = [];
  return {
    schedule: (flush: () => void) => void waiting.push(flush),
    run: () => waiting.splice(0).forEach((flush) => flush()),
  };
}

export const screenText = (session: TerminalSession) => session.getState().lines.map(lineText);

export const out = (payload: string): ChildEvent => ({ event: 'Stdout', payload });
export const err = (payload: string): ChildEvent => ({ event: 'Stderr', payload });
export const ended: ChildEvent = { event: 'Terminated', payload: { code: 0, signal: null } };
