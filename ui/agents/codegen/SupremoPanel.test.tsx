import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { createStore } from '../../assistant/providers/store';
import { I18nProvider } from '../../shell/i18n/I18nProvider';
import { WorkspaceOpsContext, type WorkspaceOps } from '../../workspace/screen/workspace_ops';
import type { SessionState } from '../../workspace/session/session_api';
import SupremoPanel from './SupremoPanel';

function fakeOps(activeFile: string | null) {
  const project = createStore({ activeFile, projectPath: '/p', dirty: new Set<string>(), review: null } as unknown as SessionState);
  const ops = {
    projectState: project.get,
    subscribeProject: (listener: () => void) => project.subscribe(listener),
    editorText: () => null,
    proposeReview: async () => {},
    putCode: () => {},
  } as unknown as WorkspaceOps;
  return { ops, open: (path: string | null) => act(() => project.set({ activeFile: path })) };
}

function renderPanel(activeFile: string | null) {
  const fake = fakeOps(activeFile);
  render(
    <I18nProvider>
      <WorkspaceOpsContext.Provider value={fake.ops}>
        <SupremoPanel narrow={false} />
      </WorkspaceOpsContext.Provider>
    </I18nProvider>,
  );
  return fake;
}

const command = () => screen.getByRole('textbox', { name: 'Comando de Verificación' });

describe('SupremoPanel', () => {
  it('sets the verification command from each newly active file, replacing one edited by hand', () => {
    const fake = renderPanel('/p/src/main.rs');
    expect(command()).toHaveValue('cargo test');
    fireEvent.change(command(), { target: { value: 'cargo test --release' } });
    fake.open('/p/web/app.tsx');
    expect(command()).toHaveValue('npm test');
    fake.open('/p/tests/test_tax.py');
    expect(command()).toHaveValue('pytest');
  });

  it('without an active file it asks for one and cannot start', () => {
    renderPanel(null);
    expect(screen.getByText('⚠️ Debes abrir un archivo en el editor de código antes de iniciar el Modo Supremo.')).toBeInTheDocument();
    expect(command()).toHaveValue('npm test');
    expect(screen.getByRole('textbox', { name: 'Objetivo / Tarea del Agente' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Iniciar Agentic Loop Supremo' })).toBeDisabled();
    expect(screen.getByText('Esperando el inicio del loop autónomo...')).toBeInTheDocument();
  });

  it('starts only with an objective that is not blank; the default model is the record\'s', () => {
    renderPanel('/p/calc.go');
    const start = screen.getByRole('button', { name: 'Iniciar Agentic Loop Supremo' });
    const objective = screen.getByRole('textbox', { name: 'Objetivo / Tarea del Agente' });
    fireEvent.change(objective, { target: { value: '   ' } });
    expect(start).toBeDisabled();
    fireEvent.change(objective, { target: { value: 'Que pase go test' } });
    expect(start).toBeEnabled();
    expect(screen.getByRole('combobox', { name: 'Modelo Inicial' })).toHaveDisplayValue('llama3 (Defecto)');
  });
});
