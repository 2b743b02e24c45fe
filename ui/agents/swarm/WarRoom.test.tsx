import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setCompanionBaseUrl } from '../../lib/companion';
import { WorkspaceOpsContext, type WorkspaceOps } from '../../workspace/screen/workspace_ops';
import WarRoom from './WarRoom';

const encoder = new TextEncoder();

function ops(): WorkspaceOps {
  return {
    previewHtml: vi.fn(),
    openProject: vi.fn(),
    openFile: vi.fn(async () => {}),
    proposeReview: vi.fn(async () => {}),
    applyCode: vi.fn(),
    insertCode: vi.fn(),
    setRagStatus: vi.fn(),
    projectPath: () => '/p',
    currentFile: () => ({ path: '/p/a.ts', text: 'sin guardar' }),
    refreshTree: vi.fn(async () => {}),
    setMode: vi.fn(),
    projectState: vi.fn(),
    subscribeProject: vi.fn(() => () => {}),
    editorText: () => 'sin guardar',
    putCode: vi.fn(),
  } as WorkspaceOps;
}

describe('WarRoom', () => {
  beforeEach(() => setCompanionBaseUrl('http://c.test'));
  afterEach(() => {
    vi.unstubAllGlobals();
    setCompanionBaseUrl(null);
  });

  it('launches the selected personas, shows the log and offers the code as a review', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(new ReadableStream({
        start(c) {
          c.enqueue(encoder.encode('data: {"agent":"MiMo (Coder)","msg":"```ts\\nx()\\n```","color":"#ff6900"}\n'));
          c.enqueue(encoder.encode('data: {"agent":"Orquestador","msg":"Fin","isDone":true}\n'));
          c.close();
        },
      }))),
    );
    const workspace = ops();
    render(
      <WorkspaceOpsContext.Provider value={workspace}>
        <WarRoom narrow={false} />
      </WorkspaceOpsContext.Provider>,
    );
    fireEvent.click(screen.getByTestId('persona-p10'));
    fireEvent.change(screen.getByRole('textbox', { name: 'Objetivo del equipo' }), { target: { value: 'Haz x' } });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Lanzar Swarm' }));
    });
    expect(await screen.findByText('Esperando órdenes')).toBeInTheDocument();
    expect(screen.getAllByTestId('swarm-entry').map((e) => e.textContent)).toEqual([
      '[Sistema] 🧠 Conectando con el Enjambre Neural...',
      '[MiMo (Coder)] ```ts\nx()\n```',
      '[Orquestador] Fin',
    ]);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Copiar Código al Editor' }));
    });
    expect(workspace.proposeReview).toHaveBeenCalledWith('/p/a.ts', 'sin guardar', 'x()');
    expect(workspace.setMode).toHaveBeenCalledWith('code');
    expect(workspace.applyCode).not.toHaveBeenCalled();
  });
});
