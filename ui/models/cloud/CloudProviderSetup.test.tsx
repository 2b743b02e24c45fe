import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { providerStore, resetProviderState } from '../../assistant/providers/store';
import { I18nProvider } from '../../shell/i18n/I18nProvider';
import { clearTypedBaseUrls } from './catalogue';
import CloudProviderSetup from './CloudProviderSetup';

function installHost(storedKey: string) {
  window.__KELT_HOST__ = {
    mode: 'desktop',
    invoke: async (cmd: string) => (cmd === 'get_ai_api_key' ? storedKey : null),
    onEvent: () => () => {},
  };
}

const card = (id: string) => document.querySelector<HTMLElement>(`article[data-provider="${id}"]`)!;
const open = (id: string) => fireEvent.click(within(card(id)).getAllByRole('button')[0]);

beforeEach(() => {
  resetProviderState();
  installHost('');
});
afterEach(() => {
  delete window.__KELT_HOST__;
  clearTypedBaseUrls();
});

describe('cloud provider setup screen', () => {
  it('shows the heading, the chips, eleven cards and the comparison table', async () => {
    render(<CloudProviderSetup narrow={false} />);
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Integración Premium — Modelos de Vanguardia 2026');
    expect(screen.getAllByRole('listitem').map((li) => li.textContent)).toEqual(['🔒 Claves cifradas localmente', '🌍 Hub 100% Oficial', '🚀 Cero Revendedores', '⚡ Jun 2026 actualizado', '🤖 Soporte agentes autónomos']);
    expect(document.querySelectorAll('article[data-provider]')).toHaveLength(11);
    expect(within(card('groq')).getByRole('button', { expanded: false })).toHaveTextContent('4 modelos');
    const rows = within(screen.getByRole('table')).getAllByRole('row');
    expect(rows.map((r) => r.textContent)).toContain('DeepSeekR164KPrecio/calidad + CoT🇨🇳 Baja');
    expect(rows).toHaveLength(10);
  });

  it.each([
    ['openai', 'sk-proj-... (API Key de OpenAI GPT)', 'https://api.openai.com/v1'],
    ['zhipu', 'glm.... (API Key de Zhipu AI (GLM))', 'https://open.bigmodel.cn/api/paas/v4'],
    ['anthropic', 'sk-ant-... (API Key de Anthropic Claude)', null],
  ])('an open %s card offers its models, key field and base URL field where it has one', (id, keyPlaceholder, basePlaceholder) => {
    render(<CloudProviderSetup narrow={false} />);
    open(id);
    const c = within(card(id));
    expect(c.getByText('Modelo a utilizar:')).toBeInTheDocument();
    expect(c.getByLabelText('API Key:')).toHaveAttribute('placeholder', keyPlaceholder);
    expect(c.getByLabelText('API Key:')).toHaveAttribute('type', 'password');
    expect(c.getByRole('button', { name: 'Probar' })).toBeEnabled();
    const base = c.queryByLabelText('Base URL (Opcional - Para Workspaces/Proxies):');
    expect(base?.getAttribute('placeholder') ?? null).toBe(basePlaceholder);
    expect(c.getByText('🔒 Tu API key se guarda cifrada en el Keychain del OS. Nunca se almacena en texto plano.')).toBeInTheDocument();
    expect(c.getByRole('button', { name: '+ Multiplexar' })).toHaveAttribute('title', 'Agregar al orquestador multi-modelo');
  });

  it('marks the DeepSeek card active for an "openai" record named DeepSeek, not the OpenAI card', async () => {
    render(<CloudProviderSetup narrow={false} />);
    act(() => providerStore.set({ activeRecord: { provider: 'openai', name: 'DeepSeek', baseUrl: 'https://api.deepseek.com', model: 'deepseek-chat', apiKey: '__keychain__' } }));
    expect(card('deepseek')).toHaveTextContent('✓ ACTIVO');
    expect(card('openai')).not.toHaveTextContent('✓ ACTIVO');
    open('deepseek');
    expect(within(card('deepseek')).getByRole('button', { name: '✅ Principal y Activo' })).toBeInTheDocument();
  });

  it('speaks English when the interface does, with the catalogue as it is', () => {
    render(
      <I18nProvider initialLanguage="en-US">
        <CloudProviderSetup narrow={false} />
      </I18nProvider>,
    );
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Premium Integration — Frontier Models 2026');
    expect(within(screen.getByRole('table')).getAllByRole('columnheader').map((h) => h.textContent)).toEqual(['Provider', 'Best Model', 'Context', 'Strength', 'Privacy']);
    expect(within(card('groq')).getByRole('button', { expanded: false })).toHaveTextContent('4 models');
    open('openai');
    const c = within(card('openai'));
    expect(c.getByLabelText('API Key:')).toHaveAttribute('placeholder', 'sk-proj-... (OpenAI GPT API Key)');
    expect(c.getByRole('button', { name: 'Test' })).toBeEnabled();
    expect(c.getByRole('button', { name: 'Set as Main' })).toBeInTheDocument();
    expect(c.getByText('GPT-4o')).toBeInTheDocument();
  });
});
