// The swarm and the compressor reach Ollama through the model layer when no sender is injected.
import { expect, it } from 'vitest';
import { record, useModelServer } from '../providers/test_support';
import { routeRequest } from './route_request';
import { flagsFor } from './strategy';

const server = useModelServer();

it('the swarm asks each model on the configuration base; the compressor streams from the local server', async () => {
  server().script('ollama.generate', { content: ['fn a()', '; err'], repeat: true });
  const log = ['TypeError: x is undefined', ...Array(696).fill('at frame')].join(' ');
  const appended: string[] = [];
  const routed = await routeRequest(
    {
      text: log,
      activeRecord: record('ollama', server().url, 'llama3.1', ''),
      enabledAiConfigs: [],
      swarmMode: true,
      availableModels: ['llama3.1', 'qwen2.5'],
      strategy: flagsFor('auto'),
      local: { status: 'online', models: ['qwen2.5'] },
    },
    { post: () => {}, appendToLast: (text) => appended.push(text), readKey: async (account) => (account === 'kelt_anthropic_key' ? 'ant-1' : '') },
  );

  const bodies = server().requests('ollama.generate').map((r) => r.body);
  expect(bodies.slice(0, 2).map((b) => [b.model, b.prompt, b.stream, b.options]).sort()).toEqual([
    ['llama3.1', log, false, { num_predict: 2048, temperature: 0.3 }],
    ['qwen2.5', log, false, { num_predict: 2048, temperature: 0.3 }],
  ]);
  expect(bodies[2]).toMatchObject({ model: 'qwen2.5', stream: true });
  expect(bodies[2].prompt).toContain('--- INICIO DEL TEXTO ---\nEl usuario hizo la siguiente solicitud:');
  expect(appended).toEqual(['fn a()', '; err']);
  expect(routed).toMatchObject({ provider: 'anthropic', hybrid: true, key: 'ant-1' });
  expect(routed.text).toContain('--- CONTEXTO TÉCNICO RESUMIDO ---\nfn a(); err\n');
});
