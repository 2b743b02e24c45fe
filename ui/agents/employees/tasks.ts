// Scheduled agent tasks as the companion keeps them, and the calls that manage them.
import { companionCall, companionErrorText } from '../../lib/companion';

export const SPECIALISTS = ['Alpha-Codex', 'React-Ninja', 'Data-Mind', 'PPT-Vision', 'Sec-Guard'] as const;

export interface TaskRecord {
  _id: string;
  name: string;
  description: string;
  cronExpression: string;
  agentType: string;
  status: string;
  /** The service's time zone, in which the schedule runs. */
  timeZone?: string;
  /** The next firing (ISO 8601, UTC); null while paused. */
  nextRunAt?: string | null;
}

export interface TaskRun {
  _id: string;
  scheduledFor?: string;
  startedAt: string;
  finishedAt: string | null;
  status: string; // "running", "success", "error" or "timeout"
  output: string;
  outputTruncated?: boolean;
  tokensUsed: number | null;
  catchUp: boolean;
  error?: string;
}

export interface TaskForm {
  name: string;
  description: string;
  cronExpression: string;
  agentType: string;
}

export const START_FORM: TaskForm = { name: '', description: '', cronExpression: '0 9 * * *', agentType: 'Data-Mind' };

/** Pausing an active task; anything else is resumed. */
export function toggledStatus(status: string): 'active' | 'paused' {
  return status === 'active' ? 'paused' : 'active';
}

const RUNS_SHOWN = 5;

function isTask(value: unknown): value is TaskRecord {
  const t = value as TaskRecord;
  return !!t && typeof t === 'object' && typeof t._id === 'string' && typeof t.name === 'string';
}

export const tasksApi = {
  /** The list, or an Error with the failure text. */
  async list(): Promise<TaskRecord[]> {
    const reply = await companionCall<unknown>('/api/tasks');
    if (!reply.ok) throw new Error(companionErrorText(reply.status, reply.body));
    if (!Array.isArray(reply.body)) throw new Error('Respuesta inesperada');
    return reply.body.filter(isTask);
  },
  /** null when created, else the failure text. */
  async create(form: TaskForm): Promise<string | null> {
    const reply = await companionCall('/api/tasks', {
      body: { name: form.name, description: form.description, cronExpression: form.cronExpression, agentType: form.agentType },
    });
    return reply.ok ? null : companionErrorText(reply.status, reply.body);
  },
  async toggle(task: TaskRecord): Promise<void> {
    const reply = await companionCall(`/api/tasks/${encodeURIComponent(task._id)}/toggle`, { method: 'PUT', body: { status: toggledStatus(task.status) } });
    if (!reply.ok) throw new Error(companionErrorText(reply.status, reply.body));
  },
  async remove(task: TaskRecord): Promise<void> {
    const reply = await companionCall(`/api/tasks/${encodeURIComponent(task._id)}`, { method: 'DELETE' });
    if (!reply.ok) throw new Error(companionErrorText(reply.status, reply.body));
  },
  async runs(task: TaskRecord): Promise<TaskRun[]> {
    const reply = await companionCall<unknown>(`/api/tasks/${encodeURIComponent(task._id)}/runs?limit=${RUNS_SHOWN}`);
    if (!reply.ok) throw new Error(companionErrorText(reply.status, reply.body));
    return Array.isArray(reply.body) ? (reply.body as TaskRun[]) : [];
  },
};
