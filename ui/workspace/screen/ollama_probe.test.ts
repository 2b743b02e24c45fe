import { resetProviderEndpoints, setProviderEndpoints } from '../../assistant/providers/endpoints';
import { probeLocalOllama } from './ollama_probe';

function json(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

afterEach(() => {
  resetProviderEndpoints();
  vi.useRealTimers();
});

describe('probeLocalOllama', () => {
  it.each<[string, () => Promise<Response>, Awaited<ReturnType<typeof probeLocalOllama>>]>([
    [
      'models listed',
      async () => json({ models: [{ name: 'qwen2.5-coder:7b' }, { name: 'llama3:8b' }] }),
      { status: 'online', models: ['qwen2.5-coder:7b', 'llama3:8b'] },
    ],
    ['running without models', async () => json({ models: [] }), { status: 'online', models: [] }],
    ['a failure status', async () => json({ error: 'no' }, 500), { status: 'offline', models: [] }],
    ['nothing listening', () => Promise.reject(new TypeError('Failed to fetch')), { status: 'offline', models: [] }],
  ])('%s', async (_name, reply, expected) => {
    vi.stubGlobal('fetch', vi.fn(reply));
    await expect(probeLocalOllama()).resolves.toEqual(expected);
  });

  it('asks the configured local address', async () => {
    setProviderEndpoints({ ollama: 'http://127.0.0.1:9999' });
    const fetchMock = vi.fn(async () => json({ models: [] }));
    vi.stubGlobal('fetch', fetchMock);
    await probeLocalOllama();
    expect(fetchMock).toHaveBeenCalledWith('http://127.0.0.1:9999/api/tags', expect.anything());
  });

  it.each([
    ['a server that honours the abort', true],
    ['a server that never answers', false],
  ])('gives up after the time-out: %s', async (_name, honoursAbort) => {
    vi.useFakeTimers();
    let signal: AbortSignal | undefined;
    vi.stubGlobal(
      'fetch',
      vi.fn((_url: string, init?: RequestInit) => {
        signal = init?.signal ?? undefined;
        return new Promise<Response>((_, reject) => {
          if (honoursAbort) signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
        });
      }),
    );
    let result: unknown = 'pending';
    void probeLocalOllama(2000).then((r) => (result = r));
    await vi.advanceTimersByTimeAsync(1999);
    expect(result).toBe('pending');
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toEqual({ status: 'offline', models: [] });
    expect(signal?.aborted).toBe(true);
  });
});
