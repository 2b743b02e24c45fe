import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setCompanionBaseUrl } from '../../lib/companion';
import { createPanel, type PanelState, type TasksApi } from './panel_state';
import { tasksApi, toggledStatus, type TaskRecord } from './tasks';

const task = (id: string, status = 'active'): TaskRecord => ({ _id: id, name: `T${id}`, description: 'd', cronExpression: '0 9 * * *', agentType: 'Data-Mind', status });

describe('toggledStatus', () => {
  it.each([
    ['active', 'paused'],
    ['paused', 'active'],
    ['failed', 'active'],
    ['', 'active'],
  ])('%j is toggled to %j', (from, to) => {
    expect(toggledStatus(from)).toBe(to);
  });
});

describe('the panel against the companion', () => {
  const fetchMock = vi.fn<typeof fetch>();
  const sent: { method: string; url: string; body: unknown }[] = [];
  let tasks: TaskRecord[];
  let failList = false;
  const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

  beforeEach(() => {
    setCompanionBaseUrl('http://c.test');
    tasks = [task('1'), task('2', 'paused')];
    failList = false;
    sent.length = 0;
    vi.spyOn(console, 'error').mockImplementation(() => {});
    fetchMock.mockImplementation(async (input, init) => {
      const url = String(input).replace('http://c.test', '');
      const method = init?.method ?? 'GET';
      sent.push({ method, url, body: init?.body ? JSON.parse(String(init.body)) : undefined });
      if (url === '/api/tasks' && method === 'GET') return failList ? json({ error: 'caído' }, 500) : json(tasks);
      if (url === '/api/tasks' && method === 'POST') return json({ error: 'Expresión cron no válida' }, 400);
      if (url.endsWith('/runs?limit=5')) return url.includes('/2/') ? json({ error: 'x' }, 500) : json([{ _id: 'r', status: 'success', output: 'ok' }]);
      return json({});
    });
    vi.stubGlobal('fetch', fetchMock);
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    setCompanionBaseUrl(null);
  });

  function panel(api: TasksApi = tasksApi) {
    const states: PanelState[] = [];
    return { p: createPanel(api, (s) => states.push(s)), states };
  }

  it('toggling sends paused for an active task and active for a paused one, then reloads', async () => {
    const { p } = panel();
    await p.toggle(tasks[0]);
    await p.toggle(tasks[1]);
    const puts = sent.filter((s) => s.method === 'PUT');
    expect(puts).toEqual([
      { method: 'PUT', url: '/api/tasks/1/toggle', body: { status: 'paused' } },
      { method: 'PUT', url: '/api/tasks/2/toggle', body: { status: 'active' } },
    ]);
    expect(sent.filter((s) => s.method === 'GET' && s.url === '/api/tasks')).toHaveLength(2);
  });

  it('a failed load keeps the list shown; each task shows its runs or that they failed', async () => {
    const { p } = panel();
    await p.load();
    expect(p.get().tasks.map((t) => t._id)).toEqual(['1', '2']);
    expect(p.get().runs).toEqual({ '1': { runs: [{ _id: 'r', status: 'success', output: 'ok' }], failed: false }, '2': { runs: [], failed: true } });
    failList = true;
    await p.load();
    expect(p.get().tasks.map((t) => t._id)).toEqual(['1', '2']);
    expect(p.get().loading).toBe(false);
  });

  it('an impossible schedule is refused here, before any request, and the form stays open', async () => {
    const { p } = panel();
    p.openForm();
    p.editForm({ name: 'n', description: 'd', cronExpression: '0 0 31 2 *' });
    expect(await p.create()).toBe(false);
    expect(p.get().formError).toEqual({ cron: { kind: 'never' } });
    expect(p.get().formOpen).toBe(true);
    expect(sent).toEqual([]);
  });

  it('a refusal by the service is shown and keeps the form open with its values', async () => {
    const { p } = panel();
    p.openForm();
    p.editForm({ name: 'Informe', description: 'Resume', cronExpression: '*/5 * * * *', agentType: 'Sec-Guard' });
    expect(await p.create()).toBe(false);
    expect(sent[0]).toEqual({ method: 'POST', url: '/api/tasks', body: { name: 'Informe', description: 'Resume', cronExpression: '*/5 * * * *', agentType: 'Sec-Guard' } });
    expect(p.get().formError).toEqual({ service: 'Expresión cron no válida' });
    expect(p.get().formOpen).toBe(true);
  });

  it('after a creation the form closes, the list reloads and the next form starts from the values used', async () => {
    const api: TasksApi = { ...tasksApi, create: async () => null };
    const { p } = panel(api);
    p.openForm();
    p.editForm({ name: 'Informe', description: 'Resume', cronExpression: '0 8 * * 1' });
    expect(await p.create()).toBe(true);
    expect(p.get().formOpen).toBe(false);
    expect(sent.some((s) => s.url === '/api/tasks' && s.method === 'GET')).toBe(true);
    p.openForm();
    expect(p.get().form).toEqual({ name: 'Informe', description: 'Resume', cronExpression: '0 8 * * 1', agentType: 'Data-Mind' });
  });
});
