// Reports of accepted and rejected inline suggestions to the companion, which feeds them back to
// the agent as its loop context. Only while the user shares them (the privacy setting; on at start).
import { useSyncExternalStore } from 'react';
import { companionJson } from '../../lib/companion';
import { createStore } from '../providers/store';

export const telemetrySharing = createStore<{ on: boolean }>({ on: true });

export function setTelemetrySharing(on: boolean): void {
  telemetrySharing.set({ on });
}

export function useTelemetrySharing(): boolean {
  return useSyncExternalStore((listener) => telemetrySharing.subscribe(listener), () => telemetrySharing.get().on);
}

export interface SuggestionReport {
  action: 'accepted' | 'rejected';
  text: string;
  /** The selection context attached to the chat, when there is one. */
  context: string | null;
  model: string;
}

export async function reportSuggestion(report: SuggestionReport, now = new Date()): Promise<void> {
  if (!telemetrySharing.get().on) return;
  try {
    await companionJson('/api/loop/telemetry', {
      body: { action: report.action, text: report.text, context: report.context ?? 'Inline Editor', model: report.model, timestamp: now.toISOString() },
    });
    console.log(`[Loop Engineering] Telemetry sent: ${report.action}`);
  } catch {
    console.error('[Loop Engineering] Error al enviar telemetría');
  }
}
