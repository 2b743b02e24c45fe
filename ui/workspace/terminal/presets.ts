// The ready-made commands of the terminal toolbar.
import type { TerminalTexts } from './texts';

export interface Preset {
  id: 'models' | 'run-app' | 'ollama';
  label: string;
  command: string;
  help: string;
}

/** "Run App" names the folder itself: its help shows the full command. */
export function runAppCommand(projectPath: string): string {
  return projectPath ? `cd "${projectPath}" && npm run dev` : 'npm run dev';
}

export function presets(projectPath: string, text: TerminalTexts): Preset[] {
  const runApp = runAppCommand(projectPath);
  return [
    { id: 'models', label: text.models, command: 'ollama list', help: text.modelsHelp },
    { id: 'run-app', label: text.runApp, command: runApp, help: text.runAppHelp(runApp) },
    { id: 'ollama', label: text.ollama, command: 'ollama serve', help: text.ollamaHelp },
  ];
}
