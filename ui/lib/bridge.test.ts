import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  chooseFolder,
  commands,
  createMockBridge,
  executeZsh,
  installMockBridgeIfNeeded,
  invoke,
  isDesktop,
  spawnOllama,
  spawnZsh,
  WEB_MODE_ERROR,
  type HostMessage,
  type KeltHost,
} from './bridge';

afterEach(() => {
  delete window.__KELT_HOST__;
});

describe('web mode', () => {
  it('installs the inert bridge, which answers null and ignores listeners', async () => {
    installMockBridgeIfNeeded();
    const h = window.__KELT_HOST__!;
    expect(h.isMock).toBe(true);
    expect(isDesktop()).toBe(false);
    expect(await invoke('get_home_dir')).toBeNull();
    expect(typeof h.onEvent(1, () => {})).toBe('function');
  });

  it('leaves a host bridge in place', () => {
    const host = { ...createMockBridge(), isMock: false, mode: 'desktop' as const };
    window.__KELT_HOST__ = host;
    installMockBridgeIfNeeded();
    expect(window.__KELT_HOST__).toBe(host);
    expect(isDesktop()).toBe(true);
  });

  it('fails every guarded helper at once without calling the bridge', async () => {
    installMockBridgeIfNeeded();
    const spy = vi.spyOn(window.__KELT_HOST__!, 'invoke');
    const calls: Promise<unknown>[] = [
      commands.getHomeDir(),
      commands.readFileContent('/etc/hosts'),
      commands.runGitCommand('.', ['status']),
      executeZsh(['-c', 'true']),
      spawnZsh(['-c', 'true'], () => {}),
      chooseFolder('Abrir'),
    ];
    for (const call of calls) await expect(call).rejects.toBe(WEB_MODE_ERROR);
    expect(spy).not.toHaveBeenCalled();
  });
});

describe('host calls', () => {
  // Records what the interface sends and lets the test deliver channel events.
  function recordingHost(mode: KeltHost['mode'], answers: Record<string, unknown> = {}) {
    const sent: [string, object | undefined][] = [];
    const listeners = new Map<number, (m: HostMessage) => void>();
    const host: KeltHost = {
      mode,
      invoke: (cmd, args) => {
        sent.push([cmd, args]);
        return cmd in answers ? Promise.resolve(answers[cmd]) : Promise.reject(`Comando desconocido: ${cmd}`);
      },
      onEvent: (channel, handler) => {
        listeners.set(channel, handler);
        return () => listeners.delete(channel);
      },
    };
    window.__KELT_HOST__ = host;
    return { sent, listeners };
  }

  it('sends the exact argument keys and passes host errors through as text', async () => {
    const { sent } = recordingHost('desktop', { get_directory_tree: [] });
    await commands.getDirectoryTree('/p');
    await commands.getDirectoryTree('/p', 0);
    await expect(commands.scanGgufModels(null)).rejects.toBe('Comando desconocido: scan_gguf_models');
    expect(sent).toEqual([
      ['get_directory_tree', { path: '/p' }],
      ['get_directory_tree', { path: '/p', depth: 0 }],
      ['scan_gguf_models', { extraPaths: null }],
    ]);
  });

  it('spawns zsh on its own channel, forwards events and stops listening once it ends', async () => {
    const { sent, listeners } = recordingHost('desktop', { 'plugin:shell|spawn': 4242, 'plugin:shell|stdin_write': null, 'plugin:shell|kill': null });
    const events: unknown[] = [];
    const child = await spawnZsh(['-i'], (e) => events.push(e));
    const [, spawnArgs] = sent[0] as [string, { program: string; onEvent: number }];
    expect(spawnArgs).toMatchObject({ program: 'zsh', args: ['-i'], options: {} });
    const channel = spawnArgs.onEvent;
    await child.write('ls\n');
    await child.kill();
    expect(sent.slice(1)).toEqual([
      ['plugin:shell|stdin_write', { pid: 4242, buffer: 'ls\n' }],
      ['plugin:shell|kill', { cmd: 'killChild', pid: 4242 }],
    ]);
    listeners.get(channel)!({ event: 'Stdout', payload: 'hola' });
    listeners.get(channel)!({ event: 'Terminated', payload: { code: 0, signal: null } });
    expect(events).toEqual([
      { event: 'Stdout', payload: 'hola' },
      { event: 'Terminated', payload: { code: 0, signal: null } },
    ]);
    expect(listeners.has(channel)).toBe(false);

    const second = await spawnZsh([], () => {});
    expect((sent.at(-1)![1] as { onEvent: number }).onEvent).not.toBe(channel);
    second.detach();

    const pull = await spawnOllama(['pull', 'qwen3:8b; rm -rf ~'], () => {});
    expect(sent.at(-1)).toEqual([
      'plugin:shell|spawn',
      { program: 'ollama', args: ['pull', 'qwen3:8b; rm -rf ~'], options: {}, onEvent: expect.any(Number) },
    ]);
    pull.detach();
  });

  it.each([
    ['desktop', '/home/ana/p', [['plugin:dialog|open', { options: { directory: true, multiple: false, title: 'Abrir' } }]]],
    ['served', '/srv/p', []],
  ] as const)('the folder chooser in %s mode', async (mode, expected, calls) => {
    const { sent } = recordingHost(mode, { 'plugin:dialog|open': '/home/ana/p' });
    vi.spyOn(window, 'prompt').mockReturnValue('  /srv/p ');
    expect(await chooseFolder('Abrir')).toBe(expected);
    expect(sent).toEqual(calls);
  });
});
