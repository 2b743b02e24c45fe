import { act, fireEvent, render, screen } from '@testing-library/react';
import { STORAGE_KEYS } from '../../lib/storage_keys';
import { FirstRunWizard } from './FirstRunWizard';
import type { OllamaProbe } from './ollama_probe';

const probe = vi.hoisted(() => vi.fn<(timeoutMs?: number) => Promise<OllamaProbe>>());
vi.mock('./ollama_probe', () => ({ probeLocalOllama: probe }));

const bridge = vi.hoisted(() => ({ openUrl: vi.fn(async (_url: string) => {}) }));
vi.mock('../../lib/bridge', () => bridge);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

async function startWith(result: OllamaProbe) {
  probe.mockResolvedValue(result);
  const onDone = vi.fn();
  const view = render(<FirstRunWizard onDone={onDone} />);
  await act(async () => {}); // the probe answers
  return { onDone, view };
}

async function wait(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

const heading = () => screen.getByRole('heading').textContent;

describe('FirstRunWizard', () => {
  it.each<[string, OllamaProbe, string]>([
    ['Ollama with a model goes straight to the tour', { status: 'online', models: ['qwen2.5-coder:7b'] }, '¡Todo Listo!'],
    ['Ollama without models asks', { status: 'online', models: [] }, '¿Cómo quieres usar KELT?'],
    ['no Ollama asks', { status: 'offline', models: [] }, '¿Cómo quieres usar KELT?'],
  ])('%s, 1500 ms after the probe', async (_name, result, next) => {
    await startWith(result);
    expect(probe).toHaveBeenCalledWith(2000);
    expect(screen.getByTestId('first-run-wizard')).toHaveAttribute('role', 'dialog');
    expect(heading()).toBe('Escaneando tu entorno...');
    expect(screen.getByText('Buscando motores de IA locales (Ollama / LM Studio)')).toBeInTheDocument();
    await wait(1499);
    expect(heading()).toBe('Escaneando tu entorno...');
    await wait(1);
    expect(heading()).toBe(next);
  });

  it.each<[string, string[], string]>([
    ['local', ['100% Local (Recomendado)'], 'Instalar Ollama'],
    ['cloud', ['Proveedores Cloud'], '¡Todo Listo!'],
    ['local, then installed', ['100% Local (Recomendado)', 'Ya lo instalé'], '¡Todo Listo!'],
  ])('choosing %s', async (_name, clicks, next) => {
    await startWith({ status: 'offline', models: [] });
    await wait(1500);
    for (const label of clicks) fireEvent.click(screen.getByRole('button', { name: new RegExp(label.replace(/[()$%]/g, '\\$&')) }));
    expect(heading()).toBe(next);
  });

  it('the install step points outside the window and gives the model command', async () => {
    await startWith({ status: 'offline', models: [] });
    await wait(1500);
    fireEvent.click(screen.getByRole('button', { name: /100% Local/ }));
    const link = screen.getByRole('link', { name: 'https://ollama.com/download' });
    expect(fireEvent.click(link)).toBe(false); // the window itself does not navigate
    expect(bridge.openUrl).toHaveBeenCalledWith('https://ollama.com/download');
    expect(screen.getByText('ollama run qwen2.5-coder:7b').tagName).toBe('CODE');
  });

  it('the last button records the first run as done', async () => {
    const { onDone } = await startWith({ status: 'online', models: ['llama3'] });
    await wait(1500);
    expect(localStorage.getItem(STORAGE_KEYS.onboardingCompleted)).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Entrar a KELT DUZE' }));
    expect(localStorage.getItem('kelt_onboarding_completed')).toBe('true');
    expect(onDone).toHaveBeenCalledOnce();
  });

  it('leaving during the pause cancels the pending move', async () => {
    const { view } = await startWith({ status: 'offline', models: [] });
    const before = vi.getTimerCount();
    view.unmount();
    expect(vi.getTimerCount()).toBe(before - 1);
  });

  it('leaving before the probe answers schedules nothing', async () => {
    let answer: (r: OllamaProbe) => void = () => {};
    probe.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const view = render(<FirstRunWizard onDone={() => {}} />);
    view.unmount();
    const before = vi.getTimerCount();
    await act(async () => answer({ status: 'online', models: ['m'] }));
    expect(vi.getTimerCount()).toBe(before);
  });
});
