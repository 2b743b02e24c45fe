// The panel against the scripted model server: what an answer turns into on screen.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { I18nProvider } from '../../shell/i18n/I18nProvider';
import { record, useModelServer } from '../providers/test_support';
import type { HealthIssue } from './analysis';
import { CodeHealthPanel } from './CodeHealthPanel';
import { createCodeHealth } from './code_health_store';

const server = useModelServer();

function showPanel(opts: { activeFile?: string | null; onAutoFix?: (issue: HealthIssue) => void; english?: boolean } = {}) {
  const health = createCodeHealth({ record: () => record('ollama', server().url, 'llama3', ''), log: () => {} });
  const panel = (
    <CodeHealthPanel
      health={health}
      activeFile={opts.activeFile === undefined ? '/p/src/util.ts' : opts.activeFile}
      getContent={() => 'export const suma = (a, b) => a + b;'}
      onAutoFix={opts.onAutoFix ?? (() => {})}
    />
  );
  render(opts.english ? <I18nProvider initialLanguage="en-US">{panel}</I18nProvider> : panel);
  return health;
}

const analyse = (name = '🔍 Analizar') => fireEvent.click(screen.getByRole('button', { name }));
const score = () => screen.getByLabelText('Puntuación de salud');
const answered = (content: string) => server().script('ollama.chat', { content });

describe('Code Health panel', () => {
  it.each([
    { answer: '{"score": 120, "issues": []}', digits: '100', word: 'Excelente', colour: '#00f5d4' },
    { answer: '{"score": -5, "issues": []}', digits: '0', word: 'Crítico', colour: '#ff5f57' },
    { answer: '{"issues": [{"severity": "warning", "line": 2, "message": "m"}]}', digits: '0', word: 'Crítico', colour: '#ff5f57' },
    { answer: '{"score": 79, "issues": []}', digits: '79', word: 'Mejorable', colour: '#febc2e' },
    { answer: '{"score": 80, "issues": []}', digits: '80', word: 'Excelente', colour: '#00f5d4' },
    { answer: '{"score": 49, "issues": []}', digits: '49', word: 'Crítico', colour: '#ff5f57' },
    { answer: '{"score": 50, "issues": []}', digits: '50', word: 'Mejorable', colour: '#febc2e' },
  ])('$answer shows $digits and "$word"', async ({ answer, digits, word, colour }) => {
    answered(answer);
    showPanel();
    analyse();

    await waitFor(() => expect(screen.getByRole('button', { name: '🔍 Analizar' })).toBeEnabled());
    const value = score().querySelector('.kh-score-value')!;
    expect(value).toHaveTextContent(new RegExp(`^${digits}$`));
    expect(value).toHaveStyle({ color: colour });
    expect(within(score()).getByText(word)).toBeInTheDocument();
    expect(score().querySelector('.kh-bar-fill')).toHaveStyle({ width: `${digits}%` });
  });

  it.each([
    ['prose around it', 'Aquí tienes el análisis: {"score": 64, "issues": []} ¡Saludos!'],
    ['a json fence', '```json\n{"score": 64, "issues": [{"severity": "info", "line": null, "message": "x {y}"}]}\n```'],
  ])('reads an answer with %s', async (_name, answer) => {
    answered(answer);
    showPanel();
    analyse();
    expect(await within(score()).findByText('Mejorable')).toBeInTheDocument();
    expect(score()).toHaveTextContent('64');
  });

  it('shows "Analizando..." and "Procesando" while running, then the cards', async () => {
    server().script('ollama.chat', {
      delayMs: 150,
      content: JSON.stringify({
        score: 42,
        issues: [
          { severity: 'critical', line: 7, message: 'División entre cero', fix: 'Comprueba b antes de dividir' },
          { severity: 'info', line: null, message: 'Falta documentación' },
        ],
      }),
    });
    const fixes: HealthIssue[] = [];
    showPanel({ onAutoFix: (issue) => fixes.push(issue) });
    expect(screen.getByText('Haz clic en "Analizar" para')).toBeInTheDocument();
    expect(screen.getByText('escanear el archivo activo con IA')).toBeInTheDocument();
    analyse();

    expect(screen.getByRole('button', { name: 'Analizando...' })).toBeDisabled();
    expect(score()).toHaveTextContent('...Procesando');
    expect(screen.getByText('util.ts')).toBeInTheDocument();

    const cards = await screen.findAllByRole('listitem');
    expect(cards.map((c) => c.textContent)).toEqual([
      '🔴Línea 7 · División entre cero💡 Comprueba b antes de dividirAuto-fix',
      '🔵Falta documentación',
    ]);
    expect(cards[0]).toHaveStyle({ '--kh-tint': '#ff5f57' });
    fireEvent.click(within(cards[0]).getByRole('button', { name: 'Auto-fix' }));
    expect(fixes).toEqual([{ severity: 'critical', line: 7, message: 'División entre cero', fix: 'Comprueba b antes de dividir' }]);
  });

  it('says so when a scored file has no issues', async () => {
    answered('{"score": 97, "issues": []}');
    showPanel();
    analyse();
    expect(await screen.findByText('✅ No se detectaron problemas')).toBeInTheDocument();
  });

  it('keeps the button disabled without an active file', () => {
    showPanel({ activeFile: null });
    expect(screen.getByRole('button', { name: '🔍 Analizar' })).toBeDisabled();
  });

  it('speaks English when the interface does, failure card included', async () => {
    server().script('ollama.chat', { status: 500, error: 'boom' });
    showPanel({ english: true });
    expect(screen.getByText('Click "Analyze" to')).toBeInTheDocument();
    analyse('🔍 Analyze');
    expect(await screen.findByText('Could not reach the AI for the analysis.')).toBeInTheDocument();
  });
});
