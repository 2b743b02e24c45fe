// The panel's run: its console and result outlive a switch to another mode and back.
import { createStore } from '../../assistant/providers/store';
import { runSupremoLoop, type LoopDeps, type LoopRequest, type LoopResult } from './supremo_loop';

export interface SupremoRunState {
  running: boolean;
  lines: string[];
  result: LoopResult | null;
  objective: string;
  useDocker: boolean;
}

export const supremoRun = createStore<SupremoRunState>({ running: false, lines: [], result: null, objective: '', useDocker: false });

/** Console colour of a progress line. */
export function lineColour(line: string): string {
  if (line.includes('❌')) return '#ef4444';
  if (line.includes('✅')) return '#10b981';
  if (line.includes('⚠️')) return '#f59e0b';
  return '#9ca3af';
}

export async function startRun(request: Omit<LoopRequest, 'onProgress'>, deps: LoopDeps, criticalPrefix: string): Promise<void> {
  if (supremoRun.get().running) return;
  supremoRun.set({ running: true, lines: [], result: null });
  const onProgress = (line: string) => supremoRun.set({ lines: [...supremoRun.get().lines, line] });
  try {
    supremoRun.set({ result: await runSupremoLoop({ ...request, onProgress }, deps) });
  } catch (err) {
    onProgress(`${criticalPrefix}${err instanceof Error ? err.message : String(err)}`);
  } finally {
    supremoRun.set({ running: false });
  }
}
