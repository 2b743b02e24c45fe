// The panel's texts in both interface languages.
import type { Language } from '../../shell/i18n/translations';
import { UNREACHABLE_MESSAGE, type Band } from './analysis';

export interface HealthTexts {
  analyse: string;
  analysing: string;
  processing: string;
  bands: Record<Band, string>;
  emptyLead: string;
  emptyTail: string;
  noProblems: string;
  line: (line: number) => string;
  autoFix: string;
  unreachable: string;
  scoreLabel: string;
}

export const HEALTH_TEXTS: Record<Language, HealthTexts> = {
  'es-LA': {
    analyse: '🔍 Analizar',
    analysing: 'Analizando...',
    processing: 'Procesando',
    bands: { none: '—', excellent: 'Excelente', fair: 'Mejorable', critical: 'Crítico' },
    emptyLead: 'Haz clic en "Analizar" para',
    emptyTail: 'escanear el archivo activo con IA',
    noProblems: '✅ No se detectaron problemas',
    line: (line) => `Línea ${line} · `,
    autoFix: 'Auto-fix',
    unreachable: UNREACHABLE_MESSAGE,
    scoreLabel: 'Puntuación de salud',
  },
  'en-US': {
    analyse: '🔍 Analyze',
    analysing: 'Analyzing...',
    processing: 'Processing',
    bands: { none: '—', excellent: 'Excellent', fair: 'Needs work', critical: 'Critical' },
    emptyLead: 'Click "Analyze" to',
    emptyTail: 'scan the active file with AI',
    noProblems: '✅ No problems detected',
    line: (line) => `Line ${line} · `,
    autoFix: 'Auto-fix',
    unreachable: 'Could not reach the AI for the analysis.',
    scoreLabel: 'Health score',
  },
};
