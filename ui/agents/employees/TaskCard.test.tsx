import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { TaskCard } from './TaskCard';
import type { TaskRecord } from './tasks';
import { EMPLOYEE_TEXTS } from './texts';

const task: TaskRecord = {
  _id: 't1',
  name: 'Informe',
  description: 'Resume',
  cronExpression: '0 9 * * *',
  agentType: 'Data-Mind',
  status: 'active',
  timeZone: 'Europe/Madrid',
  nextRunAt: '2026-03-02T08:00:00Z',
};

describe('TaskCard', () => {
  it('states the next run on the service clock and opens the latest runs with their output', () => {
    const onToggle = vi.fn();
    render(
      <TaskCard
        task={task}
        runs={{
          runs: [
            { _id: 'r2', startedAt: '2026-03-01T08:00:01Z', finishedAt: null, status: 'running', output: '', tokensUsed: null, catchUp: false },
            { _id: 'r1', startedAt: '2026-02-28T08:00:01Z', finishedAt: '2026-02-28T08:00:09Z', status: 'error', output: 'parcial', tokensUsed: 321, catchUp: true, error: 'Ollama no respondió' },
          ],
          failed: false,
        }}
        language="en-US"
        texts={EMPLOYEE_TEXTS['en-US']}
        onToggle={onToggle}
        onDelete={() => {}}
      />,
    );
    expect(screen.getByTestId('next-run')).toHaveTextContent('Next run: Mar 2, 2026, 09:00 (service time, Europe/Madrid)');
    expect(screen.getByTestId('cron-words')).toHaveTextContent('At 09:00');
    expect(screen.queryAllByTestId('task-run')).toHaveLength(0);

    fireEvent.click(screen.getByRole('button', { name: /Informe/ }));
    const runs = screen.getAllByTestId('task-run');
    expect(runs.map((r) => within(r).getByText(/running|error/, { selector: '.em-run__status' }).textContent)).toEqual(['running', 'error']);
    expect(runs[1]).toHaveTextContent('Feb 28, 2026, 09:00 → Feb 28, 2026, 09:00 · 321 tokens');
    expect(within(runs[1]).getByText('catch-up')).toHaveAttribute('title', EMPLOYEE_TEXTS['en-US'].catchUpTitle);
    expect(within(runs[1]).getByText('Ollama no respondió')).toBeInTheDocument();
    expect(within(runs[1]).getByText('parcial')).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Pause' }));
    expect(onToggle).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: 'Pause' })).toHaveAttribute('title', 'Pause recurring execution');
  });
});
