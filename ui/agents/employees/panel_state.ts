// The panel's state and what each action does to it; the component only renders it.
import { parseCron, type CronError } from './cron';
import { START_FORM, type TaskForm, type TaskRecord, type TaskRun, type tasksApi } from './tasks';

export type TasksApi = typeof tasksApi;

export interface RunsView {
  runs: TaskRun[];
  failed: boolean;
}

export interface PanelState {
  tasks: TaskRecord[];
  loading: boolean;
  formOpen: boolean;
  form: TaskForm;
  /** Why the last creation was refused: the schedule check here, or the service's text. */
  formError: { cron: CronError } | { service: string } | null;
  runs: Readonly<Record<string, RunsView>>;
}

export const INITIAL_PANEL: PanelState = { tasks: [], loading: false, formOpen: false, form: START_FORM, formError: null, runs: {} };

export function createPanel(api: TasksApi, onChange: (state: PanelState) => void) {
  let state = INITIAL_PANEL;
  const set = (patch: Partial<PanelState>) => {
    state = { ...state, ...patch };
    onChange(state);
  };

  async function loadRuns(tasks: TaskRecord[]) {
    const entries = await Promise.all(
      tasks.map(async (task): Promise<[string, RunsView]> => {
        try {
          return [task._id, { runs: await api.runs(task), failed: false }];
        } catch (err) {
          console.error('Error cargando ejecuciones:', err);
          return [task._id, { runs: state.runs[task._id]?.runs ?? [], failed: true }];
        }
      }),
    );
    set({ runs: Object.fromEntries(entries) });
  }

  async function load() {
    set({ loading: true });
    try {
      const tasks = await api.list();
      set({ tasks, loading: false });
      await loadRuns(tasks);
    } catch (err) {
      // The list on screen stays as it was.
      console.error('Error cargando tareas:', err);
      set({ loading: false });
    }
  }

  async function guarded(what: string, action: () => Promise<void>) {
    try {
      await action();
    } catch (err) {
      console.error(what, err);
    }
    await load();
  }

  return {
    get: () => state,
    load,
    openForm: () => set({ formOpen: true, formError: null }),
    closeForm: () => set({ formOpen: false, formError: null }),
    editForm: (patch: Partial<TaskForm>) => set({ form: { ...state.form, ...patch }, formError: null }),
    /** true when the task was created (the form closes); the form keeps its values either way. */
    async create(): Promise<boolean> {
      const check = parseCron(state.form.cronExpression);
      if (!check.ok) {
        set({ formError: { cron: check.error } });
        return false;
      }
      let refused: string | null;
      try {
        refused = await api.create(state.form);
      } catch (err) {
        console.error('Error creando tarea:', err);
        refused = err instanceof Error ? err.message : String(err);
      }
      if (refused !== null) {
        set({ formError: { service: refused } });
        return false;
      }
      set({ formOpen: false, formError: null });
      await load();
      return true;
    },
    toggle: (task: TaskRecord) => guarded('Error cambiando el estado de la tarea:', () => api.toggle(task)),
    remove: (task: TaskRecord) => guarded('Error eliminando tarea:', () => api.remove(task)),
  };
}

export type Panel = ReturnType<typeof createPanel>;
