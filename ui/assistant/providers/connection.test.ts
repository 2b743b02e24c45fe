// The connection check's listing: Ollama's, else an OpenAI-compatible server's.
import { describe, expect, it } from 'vitest';
import { basicConnectionCheck, fetchServedModelNames } from './connection';
import { providerStore } from './store';
import { record, useModelServer } from './test_support';

const server = useModelServer();

describe('the models a local server offers', () => {
  it('come from Ollama when it answers', async () => {
    server().setModels('ollama', ['llama3:latest']);
    expect(await fetchServedModelNames(server().url)).toEqual(['llama3:latest']);
    expect(server().requests('openai.models')).toHaveLength(0);
  });

  it.each([
    ['LM Studio', '', 404],
    ['GPT4All with a /v1 base', '/v1', 404],
  ])('come from the OpenAI-compatible listing for %s', async (_name, suffix, status) => {
    server().script('ollama.tags', { status, error: 'not found' });
    server().setModels('openai', ['qwen2.5-7b-instruct', 'text-embedding-nomic']);
    expect(await fetchServedModelNames(`${server().url}${suffix}`)).toEqual(['qwen2.5-7b-instruct', 'text-embedding-nomic']);
    expect(server().requests('openai.models')[0].path).toBe('/v1/models');
  });

  it('fail with the Ollama failure when neither listing answers', async () => {
    server().script('ollama.tags', { status: 404, error: 'not found' });
    server().script('openai.models', { status: 500, error: 'boom' });
    await expect(fetchServedModelNames(server().url)).rejects.toThrow('HTTP error 404');
  });

  it('bring an LM Studio preset online', async () => {
    server().script('ollama.tags', { status: 404, error: 'not found' });
    server().setModels('openai', ['qwen2.5-7b-instruct']);
    providerStore.set({ activeRecord: record('lmstudio', server().url, 'qwen2.5-7b-instruct', '') });
    await basicConnectionCheck();
    expect(providerStore.get().status).toBe('online');
    expect(providerStore.get().availableModels).toEqual(['qwen2.5-7b-instruct']);
  });
});
