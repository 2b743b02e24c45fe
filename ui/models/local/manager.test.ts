import { describe, expect, it, vi } from 'vitest';
import type { ChildEvent, LocalModelEntry } from '../../lib/types';
import type { ProviderRecord } from '../../assistant/providers/types';
import { createManager, type ManagerDeps } from './manager';

const HOME = '/home/ana';
const ollamaRecord: ProviderRecord = { provider: 'ollama', name: 'Ollama (Local)', baseUrl: 'http://127.0.0.1:11434', model: 'qwen3:8b', apiKey: '' };
const cloudRecord: ProviderRecord = { provider: 'openai', name: 'OpenAI', baseUrl: 'https://api.openai.com', model: 'gpt-4o', apiKey: 'k' };

interface Fake {
  deps: ManagerDeps;
  children: { args: string[]; emit: (e: ChildEvent) => void; killed: boolean }[];
  calls: string[];
  alerts: string[];
}

function fake(overrides: Partial<ManagerDeps> = {}, record = ollamaRecord): Fake {
  const children: Fake['children'] = [];
  const calls: string[] = [];
  const alerts: string[] = [];
  const files: LocalModelEntry[] = [
    { path: `${HOME}/.lmstudio/models/x/Qwen2.5-Coder-7B-Instruct-Q4_K_M.gguf`, size_bytes: 4_680_000_000, filename: 'Qwen2.5-Coder-7B-Instruct-Q4_K_M.gguf' },
    { path: `${HOME}/Downloads/tiny-f16.gguf`, size_bytes: 120_000_000, filename: 'tiny-f16.gguf' },
  ];
  const deps: ManagerDeps = {
    desktop: true,
    endpoints: () => ({ ollama: 'O', lmstudio: 'L', gpt4all: 'G', modelCatalogue: 'C', ollamaSite: 'https://ollama.com/download' }),
    ollamaTags: async (b) => {
      calls.push(`tags ${b}`);
      return { ok: true, body: { models: [{ name: 'qwen3:8b', size: 5_200_000_000, digest: 'abcdef0123456789' }, { size: 1 }, { name: 'nomic-embed-text:latest', size: 274_000_000 }] } };
    },
    ollamaShow: async (_b, name) => (name === 'qwen3:8b' ? { details: { family: 'qwen3', parameter_size: '8.2B', quantization_level: 'Q4_K_M' }, model_info: { 'llama.context_length': 40960 } } : null),
    ollamaDelete: async (_b, name) => {
      calls.push(`delete ${name}`);
      return name.startsWith('gone') ? 404 : name.startsWith('bad') ? 500 : 200;
    },
    openAiModels: async (b) => {
      calls.push(`models ${b}`);
      return b === 'L' ? [{ id: 'lmstudio-community/qwen2.5-coder-7b-instruct', created: 1_700_000_000 }] : null;
    },
    fetchCatalogue: async () => [],
    scanGguf: async () => files.map((f) => ({ ...f })),
    systemSpecs: async () => ({ ram_gb: 8, cpu_name: 'CPU', cpu_cores: 4, os_name: 'Linux', is_apple_silicon: false, has_nvidia_gpu: false, gpu_name: 'G', recommended_category: 'medium' }),
    homeDir: async () => HOME,
    setOllamaPath: async () => '',
    reveal: async () => null,
    deleteFile: async (p) => { calls.push(`rm ${p}`); return null; },
    chooseFolder: async () => null,
    installOllama: async () => ({ code: 0, lines: [] }),
    activeRecord: () => record,
    setupProvider: async () => {},
    checkConnection: async () => { calls.push('check'); },
    confirm: () => true,
    alert: (t) => { alerts.push(t); },
    prompt: () => null,
    readFolder: () => '',
    writeFolder: () => {},
    later: (_ms, run) => run(),
    pullOverHttp: async () => {},
    spawnOllama: async (args, onEvent) => {
      const child = { args, emit: onEvent, killed: false };
      children.push(child);
      return { kill: async () => { child.killed = true; }, detach: () => {} };
    },
    ...overrides,
  };
  return { deps, children, calls, alerts };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('refreshing the installed models', () => {
  it('lists Ollama models with their details, LM Studio with its matched file, and the other files', async () => {
    const f = fake();
    const m = createManager(f.deps);
    await m.refresh(true);
    const { models, install, progress } = m.store.get();
    expect(install).toBe('installed');
    expect(models.map((x) => [x.source, x.name, x.size, x.quantization])).toEqual([
      ['ollama', 'qwen3:8b', '5.2 GB', 'Q4_K_M'],
      ['ollama', 'nomic-embed-text:latest', '274 MB', ''],
      ['lmstudio', 'lmstudio-community/qwen2.5-coder-7b-instruct', '4.7 GB', 'Q4_K_M'],
      ['gguf', 'tiny-f16.gguf', '120 MB', 'F16'],
    ]);
    expect(models[0]).toMatchObject({ family: 'qwen3', paramCount: '8.2B', digest: 'abcdef012345', contextLength: 40960 });
    expect(models[1].family).toBe('nomic-embed-text');
    expect(models[2].modifiedAt).toBe('2023-11-14T22:13:20.000Z');
    expect(progress['qwen3:8b']).toEqual({ status: 'Completado ✅', percent: 100 });
    expect(progress['nomic-embed-text']).toEqual({ status: 'Completado ✅', percent: 100 });
  });

  it('asks no engine at start while a cloud provider is active', async () => {
    const f = fake({}, cloudRecord);
    const m = createManager(f.deps);
    await m.start();
    expect(m.store.get().install).toBe('not_installed');
    expect(f.calls).toEqual([]);
    await m.scan();
    expect(f.calls).toEqual(['check', 'tags O', 'models L', 'models G']);
  });

  it('counts an Ollama failure status or network failure as not installed', async () => {
    for (const ollamaTags of [async () => ({ ok: false, body: null }), () => Promise.reject(new TypeError('Failed to fetch'))]) {
      const m = createManager(fake({ ollamaTags }).deps);
      await m.refresh(true);
      expect(m.store.get().install).toBe('not_installed');
      expect(m.store.get().models.some((x) => x.source === 'ollama')).toBe(false);
    }
  });
});

describe('pulling a model with the program', () => {
  it('reports progress lines, then completion on exit 0 and a refresh', async () => {
    const f = fake();
    const m = createManager(f.deps);
    const done = m.pull('phi4');
    void m.pull('phi4'); // the same tag again while the first runs: ignored
    await flush();
    expect(f.children.map((c) => c.args)).toEqual([['pull', 'phi4']]);
    f.children[0].emit({ event: 'Stderr', payload: '\u001b[?25lpulling 3a4b5c... 45% ▕████ ▏ 4.1 GB/9.1 GB\r' });
    expect(m.store.get().progress.phi4).toEqual({ status: 'pulling 3a4b5c... 45% ▕████ ▏ 4.1 GB/9.1 GB', percent: 45 });
    f.children[0].emit({ event: 'Stdout', payload: 'verifying sha256 digest' });
    expect(m.store.get().progress.phi4.percent).toBe(45);
    f.children[0].emit({ event: 'Terminated', payload: { code: 0, signal: null } });
    await done;
    expect(f.calls).toContain('tags O');
  });

  it.each([
    [{ event: 'Terminated', payload: { code: 1, signal: null } } as ChildEvent, 'Error de descarga'],
    [{ event: 'Error', payload: 'broken pipe' } as ChildEvent, 'Fallo ejecución'],
  ])('a failing program shows its failure (%#)', async (event, text) => {
    const f = fake();
    const m = createManager(f.deps);
    void m.pull('llava:7b');
    await flush();
    f.children[0].emit({ event: 'Stdout', payload: 'pulling manifest 100%' });
    expect(m.store.get().progress['llava:7b'].percent).toBe(99);
    f.children[0].emit(event);
    expect(m.store.get().progress['llava:7b']).toEqual({ status: text, percent: 0 });
    await m.pull('llava:7b');
    expect(f.children).toHaveLength(1);
  });

  it('says "Error de conexión" when the program cannot start', async () => {
    const m = createManager(fake({ spawnOllama: () => Promise.reject('cannot start ollama: No such file or directory') }).deps);
    await m.pull('phi4');
    expect(m.store.get().progress.phi4).toEqual({ status: 'Error de conexión', percent: 0 });
  });

  it('kills the running program when the screen closes', async () => {
    const f = fake();
    const m = createManager(f.deps);
    const done = m.pull('phi4');
    await flush();
    m.stop();
    expect(await done).toBeUndefined();
    expect(f.children[0].killed).toBe(true);
  });

  it('updates every Ollama model one after the other in list order', async () => {
    const f = fake();
    const m = createManager(f.deps);
    await m.refresh(true);
    const updating = m.updateAll();
    await flush();
    expect(f.children.map((c) => c.args[1])).toEqual(['qwen3:8b']);
    f.children[0].emit({ event: 'Terminated', payload: { code: 0, signal: null } });
    await vi.waitFor(() => expect(f.children).toHaveLength(2));
    expect(f.children[1].args[1]).toBe('nomic-embed-text:latest');
    f.children[1].emit({ event: 'Terminated', payload: { code: 0, signal: null } });
    await updating;
    expect(m.store.get().updatingAll).toBe(false);
  });
});

describe('pulling over HTTP in web mode', () => {
  it('reads the JSON lines and ends complete; an error line fails it', async () => {
    const lines = ['{"status":"pulling manifest"}', 'garbage', '{"status":"downloading","total":200,"completed":50}'];
    const seen: unknown[] = [];
    const f = fake({
      desktop: false,
      pullOverHttp: async (_t, onLine) => {
        for (const l of lines) {
          onLine(l);
          seen.push(m.store.get().progress.phi4);
        }
      },
    });
    const m = createManager(f.deps);
    await m.pull('phi4');
    expect(seen).toEqual([
      { status: 'pulling manifest', percent: 0 }, { status: 'pulling manifest', percent: 0 }, { status: 'downloading', percent: 25 },
    ]);
    expect(m.store.get().progress.phi4).toEqual({ status: 'Completado ✅', percent: 100 });

    const g = createManager(fake({ desktop: false, pullOverHttp: async (_t, onLine) => onLine('{"error":"pull model manifest: file does not exist"}') }).deps);
    await g.pull('nope');
    expect(g.store.get().progress.nope).toEqual({ status: 'Error de descarga', percent: 0 });
  });
});

describe('deleting', () => {
  it('treats 404 as success and alerts other failures', async () => {
    const f = fake();
    const m = createManager(f.deps);
    await m.deleteModel('gone:1b', '');
    await m.deleteModel('bad:1b', '1.0 GB');
    expect(f.alerts).toEqual(['Error al eliminar "bad:1b":\nHTTP 500']);
    expect(m.store.get().deleting).toEqual([]);
  });

  it('deletes all with one line per failure', async () => {
    const f = fake({
      ollamaTags: async () => ({ ok: true, body: { models: [{ name: 'a:1', size: 2e9 }, { name: 'bad:1', size: 1.5e9 }, { name: 'gone:1' }] } }),
    });
    let question = '';
    f.deps.confirm = (t) => { question = t; return true; };
    const m = createManager(f.deps);
    await m.refresh(true);
    f.deps.ollamaTags = async () => ({ ok: true, body: { models: [] } });
    await m.deleteAll();
    expect(question).toContain('¿Eliminar los 3 modelos de Ollama de tu equipo?\n\nEspacio a liberar: ~3.5 GB');
    expect(f.alerts).toEqual(['Algunos modelos no se pudieron eliminar:\nHTTP 500 para bad:1']);
  });

  it('deletes a file only inside the scanned folders, after naming its path', async () => {
    const f = fake();
    let question = '';
    f.deps.confirm = (t) => { question = t; return true; };
    const m = createManager(f.deps);
    await m.start();
    await flush();
    const file = m.store.get().models.find((x) => x.name === 'tiny-f16.gguf')!;
    await m.deleteFile(file);
    expect(question).toContain(`Ruta: ${HOME}/Downloads/tiny-f16.gguf`);
    expect(f.calls).toContain(`rm ${HOME}/Downloads/tiny-f16.gguf`);
    for (const path of ['/etc/passwd', `${HOME}/Downloads/../.ssh/id_rsa`, `${HOME}/Downloadsx/a.gguf`]) {
      await m.deleteFile({ ...file, path });
      expect(f.calls).not.toContain(`rm ${path}`);
    }
    expect(f.alerts[0]).toBe('No se eliminó /etc/passwd: el archivo no está dentro de las carpetas de modelos que se escanearon.');
  });
});

describe('installing Ollama', () => {
  it.each([
    [async () => ({ code: 0, lines: ['  descargado  ', ''] }), 'installed', ['descargado', '✅ ¡Ollama instalado correctamente! Ya puedes descargar modelos.']],
    [async () => ({ code: 2, lines: ['tar: error'] }), 'not_installed', ['tar: error', '❌ Error durante la instalación (código: 2)']],
    [() => Promise.reject('La suma SHA-256 no coincide'), 'not_installed', ['❌ La suma SHA-256 no coincide', '❌ No se pudo ejecutar el instalador. Verifica tu conexión.']],
  ])('ends in the right state (%#)', async (installOllama, state, tail) => {
    const m = createManager(fake({ installOllama: installOllama as ManagerDeps['installOllama'] }).deps);
    await m.install();
    expect(m.store.get().install).toBe(state);
    expect(m.store.get().installLog).toEqual(['🚀 Iniciando instalación de Ollama...', ...tail]);
  });

  it('keeps the log to its last lines', async () => {
    const lines = Array.from({ length: 30 }, (_, i) => `línea ${i}`);
    const m = createManager(fake({ installOllama: async () => ({ code: 0, lines }) }).deps);
    await m.install();
    const log = m.store.get().installLog;
    expect(log).toHaveLength(21);
    expect(log.at(-2)).toBe('línea 29');
  });

  it('only points to the website in web mode', async () => {
    const f = fake({ desktop: false });
    const m = createManager(f.deps);
    await m.install();
    expect(f.alerts[0]).toMatch(/manualmente desde https:\/\/ollama.com\/download$/);
    expect(m.store.get().install).toBe('unknown');
  });
});

describe('the custom models folder', () => {
  it('desktop: keeps the chosen folder, points Ollama at it and scans it', async () => {
    const written: (string | null)[] = [];
    const scanned: (string[] | null)[] = [];
    const ollamaPaths: string[] = [];
    const f = fake({
      chooseFolder: async () => '/datos/modelos',
      writeFolder: (p) => { written.push(p); },
      setOllamaPath: async (p) => { ollamaPaths.push(p); return ''; },
      scanGguf: async (extra) => { scanned.push(extra); return []; },
    });
    const m = createManager(f.deps);
    await m.chooseFolder();
    await flush();
    expect(m.store.get().customFolder).toBe('/datos/modelos');
    expect([written, ollamaPaths, scanned]).toEqual([['/datos/modelos'], ['/datos/modelos'], [['/datos/modelos']]]);
    m.clearFolder();
    await flush();
    expect(m.store.get().customFolder).toBe('');
    expect(written.at(-1)).toBeNull();
    expect(scanned.at(-1)).toBeNull();
    expect(ollamaPaths).toHaveLength(1); // Ollama's own setting is not changed back
  });

  it('web mode: asks for the path, keeps it, but neither scans files nor touches Ollama', async () => {
    const ollamaPaths: string[] = [];
    const scanned: unknown[] = [];
    const f = fake({
      desktop: false,
      prompt: () => '  /srv/gguf ',
      setOllamaPath: async (p) => { ollamaPaths.push(p); return ''; },
      scanGguf: async (extra) => { scanned.push(extra); return []; },
    });
    const m = createManager(f.deps);
    await m.chooseFolder();
    await flush();
    expect(m.store.get().customFolder).toBe('/srv/gguf');
    expect([ollamaPaths, scanned]).toEqual([[], []]);
  });
});
