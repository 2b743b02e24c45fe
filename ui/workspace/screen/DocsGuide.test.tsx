import { render, screen, within } from '@testing-library/react';
import { I18nProvider } from '../../shell/i18n/I18nProvider';
import type { Language } from '../../shell/i18n/translations';
import DocsGuide from './DocsGuide';
import { codeSpans } from './docs_guide_text';

function renderIn(language: Language) {
  render(
    <I18nProvider initialLanguage={language}>
      <DocsGuide />
    </I18nProvider>,
  );
}

const SHORTCUTS = ['Ctrl/Cmd+P', 'Ctrl/Cmd+K', 'Ctrl/Cmd+1…9', 'Ctrl/Cmd+Shift+A', 'Ctrl/Cmd+S', 'Enter / Escape'];
const PLACES = [
  '~/QuillfenCode',
  '~/.quillfencode/ai_config.json',
  '.kelt/',
  'http://127.0.0.1:3001',
  'kelt-code --companion-url',
  'Secret Service',
  '📂',
  '✅ Aceptar',
  '❌ Rechazar',
];

describe('DocsGuide', () => {
  it.each<[Language, string, string[]]>([
    ['es-LA', 'Guía de KELT DUZE', ['Primeros pasos', 'Atajos de teclado', 'Modos', 'Dónde viven tus claves y datos']],
    ['en-US', 'KELT DUZE Guide', ['First steps', 'Keyboard shortcuts', 'Modes', 'Where your keys and data live']],
  ])('in %s: sections, every shortcut and where things are kept', (language, title, sections) => {
    renderIn(language);
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent(title);
    expect(screen.getAllByRole('heading', { level: 2 }).map((h) => h.textContent)).toEqual(sections);
    const keys = within(screen.getByRole('table'))
      .getAllByRole('row')
      .slice(1)
      .map((row) => row.querySelector('kbd')?.textContent);
    expect(keys).toEqual(SHORTCUTS);
    const page = screen.getByTestId('docs-guide').textContent ?? '';
    for (const place of PLACES) expect(page).toContain(place);
  });
});

describe('codeSpans', () => {
  it.each([
    ['plain', [{ code: false, text: 'plain' }]],
    ['save with `Ctrl+S`.', [{ code: false, text: 'save with ' }, { code: true, text: 'Ctrl+S' }, { code: false, text: '.' }]],
    ['`a``b`', [{ code: true, text: 'a' }, { code: true, text: 'b' }]],
  ])('%s', (text, expected) => {
    expect(codeSpans(text)).toEqual(expected);
  });
});
