import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ApprovalDialog } from './ApprovalDialog';
import { createApprovals, type ApprovalQuestion } from './approvals';

const SHELL: ApprovalQuestion = { kind: 'shell', command: 'rm -rf build', cwd: '/home/ana/shop' };
const OUTSIDE: ApprovalQuestion = { kind: 'outside', tool: 'read_file', path: '/etc/passwd' };

function ask(question: ApprovalQuestion) {
  const approvals = createApprovals();
  render(<ApprovalDialog approvals={approvals} />);
  let answer: Promise<boolean> = Promise.resolve(false);
  act(() => {
    answer = approvals.ask(question);
  });
  return { approvals, answer };
}

describe('approval dialog', () => {
  it.each([
    ['shell command with its folder', SHELL, ['rm -rf build', '/home/ana/shop'], 'Ejecutar'],
    ['path outside the project', OUTSIDE, ['read_file', '/etc/passwd'], 'Permitir'],
  ])('%s: shown, focus on the safe answer, the yes button approves', async (_case, question, shown, yes) => {
    const { answer } = ask(question);
    const dialog = screen.getByRole('alertdialog');
    for (const text of shown) expect(dialog.textContent).toContain(text);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Cancelar' }));
    fireEvent.click(screen.getByRole('button', { name: yes }));
    expect(await answer).toBe(true);
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('an MCP tool call shows the server, the tool and its arguments; "always" remembers the tool and approves', async () => {
    const allowAlways = vi.fn();
    const { answer } = ask({ kind: 'mcp', server: 'GitHub', tool: 'create_issue', args: '{\n  "title": "x"\n}', allowAlways });
    const dialog = screen.getByRole('alertdialog');
    expect(dialog.textContent).toContain('El agente quiere usar la herramienta create_issue del servidor MCP GitHub con estos argumentos:');
    expect(dialog.querySelector('pre')!.textContent).toBe('{\n  "title": "x"\n}');
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Cancelar' }));
    fireEvent.click(screen.getByRole('button', { name: 'Permitir siempre esta herramienta' }));
    expect(await answer).toBe(true);
    expect(allowAlways).toHaveBeenCalledOnce();
  });

  it('Escape declines; Tab from the last button comes back to the first', async () => {
    const { answer } = ask(SHELL);
    const [first, last] = screen.getAllByRole('button');
    last.focus();
    fireEvent.keyDown(last, { key: 'Tab' });
    expect(document.activeElement).toBe(first);
    fireEvent.keyDown(first, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(last);
    fireEvent.keyDown(last, { key: 'Escape' });
    expect(await answer).toBe(false);
  });

  it('questions wait their turn, and a stop declines all of them', async () => {
    const approvals = createApprovals();
    render(<ApprovalDialog approvals={approvals} />);
    let first: Promise<boolean> = Promise.resolve(true);
    let second: Promise<boolean> = Promise.resolve(true);
    act(() => {
      first = approvals.ask(SHELL);
      second = approvals.ask(OUTSIDE);
    });
    expect(screen.getByRole('alertdialog').textContent).toContain('rm -rf build');
    act(() => approvals.declineAll());
    expect([await first, await second]).toEqual([false, false]);
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });
});
