import { presets, runAppCommand } from './presets';
import { TERMINAL_TEXTS } from './texts';

describe('ready-made commands', () => {
  it.each([
    ['/home/ana/mi app', 'cd "/home/ana/mi app" && npm run dev'],
    ['', 'npm run dev'],
  ])('Run App for project %j runs %s', (projectPath, command) => {
    expect(runAppCommand(projectPath)).toBe(command);
    const runApp = presets(projectPath, TERMINAL_TEXTS['es-LA']).find((p) => p.id === 'run-app')!;
    expect(runApp.help).toBe(`Ejecuta automáticamente tu proyecto. Comando: ${command}`);
  });
});
