// The panel's texts that the shared translation table does not hold.
import { useI18n } from '../../shell/i18n/I18nProvider';
import type { Language } from '../../shell/i18n/translations';

const esLA = {
  pause: ' Pausar',
  pauseTitle: 'Pausar ejecución recurrente',
  resume: ' Reanudar',
  resumeTitle: 'Reanudar ejecución recurrente',
  deleteTitle: 'Eliminar este contrato (tarea programada)',
  cron: 'Cron: ',
  agent: 'Agente: ',
  formTitle: 'Contratar Empleado Autónomo',
  name: 'Nombre de la Tarea',
  namePlaceholder: 'Ej: Reporte Diario de Ventas',
  description: 'Descripción y Prompt (Instrucciones)',
  descriptionPlaceholder: 'Analiza la base de datos y envíame un resumen...',
  specialist: 'Especialista Neural',
  cronLabel: 'Expresión Cron',
  cronPlaceholder: '0 9 * * * (Todos los días 9 AM)',
  cancel: 'Cancelar',
  submit: 'Firmar Contrato (Crear)',
  loading: 'Cargando contratos...',
  nextRun: 'Próxima ejecución: ',
  paused: 'en pausa',
  zone: 'hora del servicio, {zone}',
  localZone: 'hora local, {zone}',
  runs: 'Últimas ejecuciones',
  noRuns: 'Aún no se ha ejecutado.',
  runsFailed: 'No se pudieron cargar las ejecuciones.',
  catchUp: 'recuperada',
  catchUpTitle: 'Ejecución de recuperación: el servicio estaba detenido a la hora programada.',
  tokens: '{n} tokens',
  running: 'en curso',
  output: 'Salida',
  noOutput: '(sin salida)',
  createFailed: 'No se pudo crear el contrato: {error}',
  statusNames: { running: 'en curso', success: 'correcta', error: 'error', timeout: 'tiempo agotado' } as Record<string, string>,
};

type EmployeeTexts = typeof esLA;

const enUS: EmployeeTexts = {
  pause: ' Pause',
  pauseTitle: 'Pause recurring execution',
  resume: ' Resume',
  resumeTitle: 'Resume recurring execution',
  deleteTitle: 'Delete this contract (scheduled task)',
  cron: 'Cron: ',
  agent: 'Agent: ',
  formTitle: 'Hire Autonomous Employee',
  name: 'Task Name',
  namePlaceholder: 'E.g.: Daily Sales Report',
  description: 'Description and Prompt (Instructions)',
  descriptionPlaceholder: 'Analyze the database and send me a summary...',
  specialist: 'Neural Specialist',
  cronLabel: 'Cron Expression',
  cronPlaceholder: '0 9 * * * (Every day 9 AM)',
  cancel: 'Cancel',
  submit: 'Sign Contract (Create)',
  loading: 'Loading contracts...',
  nextRun: 'Next run: ',
  paused: 'paused',
  zone: 'service time, {zone}',
  localZone: 'local time, {zone}',
  runs: 'Latest runs',
  noRuns: 'It has not run yet.',
  runsFailed: 'The runs could not be loaded.',
  catchUp: 'catch-up',
  catchUpTitle: 'Catch-up run: the service was stopped at the scheduled time.',
  tokens: '{n} tokens',
  running: 'running',
  output: 'Output',
  noOutput: '(no output)',
  createFailed: 'The contract could not be created: {error}',
  statusNames: { running: 'running', success: 'success', error: 'error', timeout: 'timed out' },
};

export const EMPLOYEE_TEXTS: Record<Language, EmployeeTexts> = { 'es-LA': esLA, 'en-US': enUS };

export function useEmployeeTexts(): EmployeeTexts {
  return EMPLOYEE_TEXTS[useI18n().language];
}
