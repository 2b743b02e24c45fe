// Code Health's pure parts: the review prompt, reading the model's answer, the score bands and the
// chat request of an auto-fix.
export type Severity = 'critical' | 'warning' | 'info';

export interface HealthIssue {
  severity: Severity;
  line: number | null;
  message: string;
  fix?: string;
  /** The stand-in issue shown when the review could not be had; its text follows the language. */
  unreachable?: true;
}

export interface HealthReport {
  score: number | null;
  issues: HealthIssue[];
}

export const CONTENT_LIMIT = 4000;

const CODE_FENCE = '```';

const INSTRUCTION =
  'Analiza este código como un Senior Engineer experto. Devuelve SOLO un JSON válido con este formato exacto (sin markdown ni explicaciones extras):';

const TEMPLATE =
  '{"score": <número 0-100>, "issues": [{"severity": "<critical|warning|info>", "line": <número o null>, "message": "<descripción concisa>", "fix": "<solución en 1 línea>"}]}';

export const UNREACHABLE_MESSAGE = 'No se pudo conectar con la IA para el análisis.';

/** The last path component, or "archivo" when there is none. */
export function fileNameOf(path: string): string {
  return path.split(/[\\/]/).pop() || 'archivo';
}

export function healthPrompt(path: string, content: string): string {
  return [
    INSTRUCTION,
    TEMPLATE,
    '',
    `Archivo: ${fileNameOf(path)}`,
    'Código:',
    CODE_FENCE,
    content.slice(0, CONTENT_LIMIT),
    CODE_FENCE,
  ].join('\n');
}

const SEVERITIES: readonly Severity[] = ['critical', 'warning', 'info'];

function toScore(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : 0;
  return Number.isFinite(n) ? Math.min(100, Math.max(0, n)) : 0;
}

// The model writes these; whatever shape they come in, the panel only gets what it can show.
function toIssue(raw: unknown): HealthIssue | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  const message = typeof r.message === 'string' ? r.message : '';
  if (!message.trim()) return null;
  const severity = SEVERITIES.find((s) => s === r.severity) ?? 'info';
  const line = typeof r.line === 'number' && Number.isFinite(r.line) ? r.line : null;
  const fix = typeof r.fix === 'string' && r.fix.trim() ? r.fix : undefined;
  return fix === undefined ? { severity, line, message } : { severity, line, message, fix };
}

/**
 * Reads the object between the answer's first "{" and last "}". An answer without braces is no
 * report at all; a span that is not JSON throws, as a failed request does.
 */
export function parseHealthAnswer(answer: string): HealthReport {
  const start = answer.indexOf('{');
  const end = answer.lastIndexOf('}');
  if (start < 0 || end < start) return { score: null, issues: [] };
  const parsed: unknown = JSON.parse(answer.slice(start, end + 1));
  const body = typeof parsed === 'object' && parsed !== null ? (parsed as Record<string, unknown>) : {};
  const issues = Array.isArray(body.issues) ? body.issues.map(toIssue).filter((i): i is HealthIssue => i !== null) : [];
  return { score: toScore(body.score), issues };
}

export type Band = 'none' | 'excellent' | 'fair' | 'critical';

export const BAND_COLOURS: Record<Band, string> = {
  none: '#555',
  excellent: '#00f5d4',
  fair: '#febc2e',
  critical: '#ff5f57',
};

export function bandOf(score: number | null): Band {
  if (score === null) return 'none';
  if (score >= 80) return 'excellent';
  if (score >= 50) return 'fair';
  return 'critical';
}

export const SEVERITY_LOOK: Record<Severity, { colour: string; icon: string }> = {
  critical: { colour: '#ff5f57', icon: '🔴' },
  warning: { colour: '#febc2e', icon: '🟡' },
  info: { colour: '#00f5d4', icon: '🔵' },
};

/** The chat request that hands an issue to the agent. */
export function autoFixText(activePath: string, issue: HealthIssue): string {
  return `Por favor arregla esto en el archivo ${activePath}:\n${issue.message}`;
}

export const AUTO_FIX_TOOL = 'replace_in_file';
