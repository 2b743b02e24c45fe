import { fireEvent, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ProvidersSection } from './ProvidersSection';
import { fakeCompanion, renderAdmin, SAVED_SETTINGS, type Routes } from './test_support';

afterEach(() => vi.unstubAllGlobals());

const SETTINGS = '/api/ceo-settings';

async function openForm(routes: Routes = {}) {
  const companion = fakeCompanion({ [`GET ${SETTINGS}`]: [200, SAVED_SETTINGS], ...routes });
  renderAdmin(<ProvidersSection />);
  await screen.findByLabelText('Modelo');
  return companion;
}

const keyInputs = () => [...document.querySelectorAll<HTMLInputElement>('input[type="password"]')];
const keyState = (label: string) => screen.getByLabelText(label).closest('.ka-key')!.querySelector('[data-testid="key-state"]')!.textContent;
const save = () => screen.getByRole('button', { name: 'Guardar cambios' });

describe('provider settings form', () => {
  it('shows saved keys only as their masked tail and starts every key field empty', async () => {
    await openForm();
    expect(keyInputs()).toHaveLength(6);
    expect(keyInputs().map((input) => input.value)).toEqual(['', '', '', '', '', '']);
    expect([keyState('Clave API'), keyState('Groq'), keyState('OpenAI')]).toEqual(['••••wxyz', '••••abcd', 'no configurada']);
    expect(save()).toBeDisabled();
  });

  type Edit = (ui: ReturnType<typeof userEvent.setup>) => Promise<void>;
  it.each<[string, Edit, object]>([
    ['a typed key, trimmed', (ui) => ui.type(screen.getByLabelText('Groq'), '  gsk-new-0123456789  '), { providerKeys: { groq: 'gsk-new-0123456789' } }],
    [
      'a changed model and the default key',
      async (ui) => {
        await ui.clear(screen.getByLabelText('Modelo'));
        await ui.type(screen.getByLabelText('Modelo'), 'llama3.1');
        await ui.type(screen.getByLabelText('Clave API'), 'sk-default');
      },
      { defaultProvider: { model: 'llama3.1', apiKey: 'sk-default' } },
    ],
    [
      'another provider with its address; blanks in a key field keep the key',
      async (ui) => {
        await ui.selectOptions(screen.getByLabelText('Proveedor'), 'groq');
        await ui.clear(screen.getByLabelText('URL base'));
        await ui.type(screen.getByLabelText('URL base'), 'https://api.groq.com/openai/v1');
        await ui.type(screen.getByLabelText('OpenAI'), '   ');
      },
      { defaultProvider: { provider: 'groq', baseUrl: 'https://api.groq.com/openai/v1' } },
    ],
    ['an emptied web search address', (ui) => ui.clear(screen.getByLabelText('URL de búsqueda web')), { webSearchUrl: '' }],
  ])('saving %s sends only that', async (_case, edit, sent) => {
    const companion = await openForm({ [`PUT ${SETTINGS}`]: [200, SAVED_SETTINGS] });
    await edit(userEvent.setup());
    fireEvent.click(save());
    await screen.findByText('Configuración guardada.');
    expect(companion.puts().map((c) => c.body)).toEqual([sent]);
  });

  it('after saving shows the tail the service answered and empties the key fields', async () => {
    const answer = { ...SAVED_SETTINGS, providerKeys: { ...SAVED_SETTINGS.providerKeys, openai: { keySet: true, keyTail: '••••9876' } } };
    await openForm({ [`PUT ${SETTINGS}`]: [200, answer] });
    await userEvent.setup().type(screen.getByLabelText('OpenAI'), 'sk-proj-secret-9876');
    fireEvent.click(save());
    await screen.findByText('Configuración guardada.');
    expect(keyState('OpenAI')).toBe('••••9876');
    expect(keyInputs().every((input) => input.value === '')).toBe(true);
    expect(document.body.innerHTML).not.toContain('sk-proj-secret');
    expect(save()).toBeDisabled();
  });

  it('Remove sends "" for that key alone', async () => {
    const answer = { ...SAVED_SETTINGS, providerKeys: { ...SAVED_SETTINGS.providerKeys, groq: { keySet: false, keyTail: '' } } };
    const companion = await openForm({ [`PUT ${SETTINGS}`]: [200, answer] });
    await userEvent.setup().type(screen.getByLabelText('Modelo'), '-typed');
    fireEvent.click(screen.getByRole('button', { name: 'Quitar la clave de Groq' }));
    await screen.findByText('Clave de Groq eliminada.');
    expect(companion.puts().map((c) => c.body)).toEqual([{ providerKeys: { groq: '' } }]);
    expect(keyState('Groq')).toBe('no configurada');
    expect(screen.queryByRole('button', { name: 'Quitar la clave de Groq' })).toBeNull();
    // The unsaved edit elsewhere in the form is still there.
    expect(screen.getByLabelText('Modelo')).toHaveValue('llama3-typed');
  });

  it('a refused change shows the service\'s text and keeps what was typed', async () => {
    const refusal = 'El campo "defaultProvider.baseUrl" debe ser una dirección http:// o https:// válida.';
    await openForm({ [`PUT ${SETTINGS}`]: [400, { error: refusal }] });
    const ui = userEvent.setup();
    await ui.clear(screen.getByLabelText('URL base'));
    await ui.type(screen.getByLabelText('URL base'), 'ftp://nope');
    fireEvent.click(save());
    expect(await screen.findByRole('alert')).toHaveTextContent(refusal);
    expect(screen.getByLabelText('URL base')).toHaveValue('ftp://nope');
    expect(screen.queryByText('Configuración guardada.')).toBeNull();
  });

  it('a failed load shows the failure and Retry reads again', async () => {
    let answers = 0;
    fakeCompanion({ [`GET ${SETTINGS}`]: () => (answers++ === 0 ? 'unreachable' : [200, SAVED_SETTINGS]) });
    renderAdmin(<ProvidersSection />);
    expect(await screen.findByRole('alert')).toHaveTextContent('No se pudo contactar con el servicio companion');
    fireEvent.click(screen.getByRole('button', { name: 'Reintentar' }));
    await waitFor(() => expect(screen.getByLabelText('Modelo')).toHaveValue('llama3'));
  });
});
