import { expect, it } from 'vitest';
import { createCommandRuleStore, type RuleFileHost } from './command_rule_store';

function memoryHost(initial?: string) {
  const files = new Map<string, string>();
  if (initial !== undefined) files.set('/home/ada/.quillfencode/command_rules.json', initial);
  const host: RuleFileHost = {
    getHomeDir: async () => '/home/ada',
    readFileContent: async (path) => {
      const text = files.get(path);
      if (text === undefined) throw new Error(`Error leyendo ${path}`);
      return text;
    },
    saveFileContent: async (path, content) => files.set(path, content),
  };
  return { host, files };
}

it('keeps rules per project in the configuration folder, without duplicates, even for quick answers', async () => {
  const { host, files } = memoryHost();
  const store = createCommandRuleStore(host);
  await Promise.all([store.add('/p/a', 'npm test'), store.add('/p/a', '  npm   test '), store.add('/p/b', 'cargo build'), store.add('/p/a', 'ls')]);
  expect(await store.rulesFor('/p/a')).toEqual(['npm test', 'ls']);
  expect(await store.rulesFor('/p/b')).toEqual(['cargo build']);
  await store.remove('/p/a', 'npm test');
  expect(await store.rulesFor('/p/a')).toEqual(['ls']);
  expect(JSON.parse(files.get('/home/ada/.quillfencode/command_rules.json')!)).toEqual({ projects: { '/p/a': ['ls'], '/p/b': ['cargo build'] } });
});

it.each([
  ['a damaged file', '{not json'],
  ['rules with shell control in them', '{"projects": {"/p/a": ["npm test; rm -rf ~", 7, "make"]}}'],
])('%s yields only clean rules', async (_case, text) => {
  const store = createCommandRuleStore(memoryHost(text).host);
  expect(await store.rulesFor('/p/a')).toEqual(text.includes('make') ? ['make'] : []);
});
