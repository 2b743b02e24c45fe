import { expect, it } from 'vitest';
import { loadProjectRules, MAX_RULES_CHARS } from './project_rules';

const reader = (files: Record<string, string>) => async (path: string) => {
  if (path in files) return files[path];
  throw new Error(`Error leyendo ${path}`);
};

it.each([
  ['no rule files', {}, null],
  ['a blank AGENTS.md', { '/p/AGENTS.md': '  \n' }, null],
  ['.kelt/rules.md alone', { '/p/.kelt/rules.md': 'Tests con vitest.' }, '## REGLAS DEL PROYECTO (.kelt/rules.md)\nSigue estas reglas del proyecto en todo lo que hagas:\nTests con vitest.'],
  [
    'both files, each under its name',
    { '/p/AGENTS.md': 'Usa pnpm.', '/p/.kelt/rules.md': 'Tests con vitest.' },
    '## REGLAS DEL PROYECTO (AGENTS.md, .kelt/rules.md)\nSigue estas reglas del proyecto en todo lo que hagas:\n### AGENTS.md\nUsa pnpm.\n\n### .kelt/rules.md\nTests con vitest.',
  ],
])('%s', async (_case, files, section) => {
  expect((await loadProjectRules('/p/', reader(files)))?.section ?? null).toBe(section);
});

it('cuts long rules and says how much was left out', async () => {
  const rules = await loadProjectRules('/p', reader({ '/p/AGENTS.md': 'x'.repeat(MAX_RULES_CHARS + 500) }));
  expect(rules!.section).toContain('x'.repeat(MAX_RULES_CHARS) + '\n[... reglas recortadas: 500 caracteres más no caben en el prompt]');
  expect(rules!.section).not.toContain('x'.repeat(MAX_RULES_CHARS + 1));
});
