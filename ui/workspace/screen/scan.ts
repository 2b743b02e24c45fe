// The top bar's scan: local Ollama first, then the active provider's check, then the model lists.

export interface ProbeResult {
  status: 'online' | 'offline';
  models: string[];
}

export interface ScanSteps {
  probe(): Promise<ProbeResult>;
  onProbe(result: ProbeResult): void;
  check(): Promise<void>;
  /** Tells the model selectors to reload. */
  announce(): void;
}

/** Runs the three steps in order; a failing step does not stop the ones after it. */
export async function runScan(steps: ScanSteps): Promise<void> {
  try {
    steps.onProbe(await steps.probe());
  } catch {
    steps.onProbe({ status: 'offline', models: [] });
  }
  try {
    await steps.check();
  } catch {
    // The check records its own failure in the provider state.
  }
  steps.announce();
}

export const REFRESH_MODELS_EVENT = 'refresh_models';
