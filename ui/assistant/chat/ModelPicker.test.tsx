import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ModelPicker, type ModelPickerProps } from './ModelPicker';

const MODELS = ['llama3:latest', 'nomic-embed-text', 'qwen2.5-coder:7b'];

function picker(overrides: Partial<ModelPickerProps> = {}) {
  const props: ModelPickerProps = {
    provider: 'ollama',
    model: 'llama3:latest',
    availableModels: MODELS,
    isSwarmMode: false,
    onToggleSwarm: vi.fn(),
    onChangeModel: vi.fn(),
    ...overrides,
  };
  render(<ModelPicker {...props} />);
  return props;
}

describe('model picker', () => {
  it('lists chat models with their labels and embedding models disabled', () => {
    picker();
    const options = screen.getAllByRole('option') as HTMLOptionElement[];
    expect(options.map((o) => [o.textContent, o.disabled])).toEqual([
      ['✨ Swarm (Auto)', false],
      ['llama3:latest - 🦙 Código Abierto Rápido', false],
      ['qwen2.5-coder:7b - 💻 Código Asombroso', false],
      ['⛔ nomic-embed-text', true],
    ]);
  });

  it.each([
    ['"✨ Swarm (Auto)" turns swarm mode on and keeps the model', '__swarm__', [true], []],
    ['a model turns swarm mode off and is chosen', 'qwen2.5-coder:7b', [false], ['qwen2.5-coder:7b']],
  ])('%s', (_case, value, swarmCalls, modelCalls) => {
    const props = picker({ isSwarmMode: value !== '__swarm__' });
    fireEvent.change(screen.getByRole('combobox'), { target: { value } });
    expect(vi.mocked(props.onToggleSwarm).mock.calls.flat()).toEqual(swarmCalls);
    expect(vi.mocked(props.onChangeModel).mock.calls.flat()).toEqual(modelCalls);
  });

  it.each([
    ['no models: the name as text', { availableModels: [] }, 'llama3:latest'],
    ['another provider: no swarm option', { provider: 'openai', availableModels: ['gpt-4o'], model: 'gpt-4o' }, 'gpt-4o - 👁️ Multimodal Experto'],
  ] as [string, Partial<ModelPickerProps>, string][])('%s', (_case, overrides, shown) => {
    picker(overrides);
    expect(screen.queryByText('✨ Swarm (Auto)')).toBeNull();
    expect(screen.getByText(shown)).toBeTruthy();
  });
});
