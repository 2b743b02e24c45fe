// The first-run wizard's path: detect → choose → (install →) tour.
import type { OllamaProbe } from './ollama_probe';

export type WizardStep = 'detect' | 'choose' | 'install' | 'tour';
export type WizardChoice = 'local' | 'cloud' | 'installed';

export const PROBE_TIMEOUT_MS = 2000;
/** How long the scan stays on screen after the probe has answered. */
export const DETECT_PAUSE_MS = 1500;

export const OLLAMA_DOWNLOAD_URL = 'https://ollama.com/download';
export const STARTER_MODEL_COMMAND = 'ollama run qwen2.5-coder:7b';

/** A running Ollama that already has a model needs no choice: straight to the tour. */
export function stepAfterDetect(probe: OllamaProbe): WizardStep {
  return probe.status === 'online' && probe.models.length > 0 ? 'tour' : 'choose';
}

export function stepAfterChoice(step: WizardStep, choice: WizardChoice): WizardStep {
  if (step === 'choose' && choice === 'local') return 'install';
  if (step === 'choose' && choice === 'cloud') return 'tour';
  if (step === 'install' && choice === 'installed') return 'tour';
  return step;
}
