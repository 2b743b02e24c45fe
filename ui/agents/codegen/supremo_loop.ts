// The generate-write-test loop of "Modo Supremo": a model writes the whole target file from the
// objective, the file goes to disk, the verification command runs in the companion's sandbox, and a
// failure's output is fed back into the next attempt. Every outside effect is a dependency.
import { providerEndpoints } from '../../assistant/providers/endpoints';
import type { ProviderRecord } from '../../assistant/providers/types';
import { baseName } from '../../workspace/session/texts';

export const MAX_ATTEMPTS = 3;
export const ESCALATION_MODEL = 'gemini-1.5-pro';
/** Providers served on this machine: a model they do not hold cannot be asked of them. */
export const LOCAL_PROVIDERS: readonly string[] = ['ollama', 'lmstudio', 'gpt4all'];

const FENCE = '```';

export interface SandboxResult {
  success: boolean;
  output: string;
}

export interface LoopRequest {
  objective: string;
  initialModel: string;
  record: ProviderRecord;
  useDocker: boolean;
  projectPath: string;
  command: string;
  targetPath: string;
  onProgress(line: string): void;
  onCodeGenerated(code: string): void;
}

export type LoopResult = { success: true; finalCode: string; context: string } | { success: false; error: string };

export interface LoopDeps {
  /** One code-generation request to the record's provider and model. */
  generate(record: ProviderRecord, prompt: string): Promise<string>;
  writeFile(path: string, content: string): Promise<void>;
  runSandbox(request: { command: string; useDocker: boolean; projectPath: string }): Promise<SandboxResult>;
  /** The stored Gemini routing key, or "" when there is none. */
  geminiKey(): Promise<string>;
}

export function errorContext(memory: readonly string[]): string {
  if (memory.length === 0) return '';
  const entries = memory.map((error, i) => `Intento ${i + 1}:\n${error}`);
  return `\n\n[CONTEXTO DE ERRORES ANTERIORES - ACI]\n${entries.join('\n\n')}`;
}

export function generationPrompt(objective: string, memory: readonly string[]): string {
  return (
    'Eres el Agente de Desarrollo de KELT DUZE en Modo Supremo.\n' +
    'Debes generar el código fuente completo y corregido para resolver la siguiente especificación:\n\n' +
    `[ESPECIFICACIÓN]\n${objective}\n${errorContext(memory)}\n\n` +
    `IMPORTANTE: Deberás devolver únicamente el código fuente plano del archivo. NO incluyas explicaciones, NO uses bloques de markdown con triple comilla (${FENCE}). Empieza a escribir el código directamente.`
  );
}

/** The answer without surrounding blanks and without a leading or trailing code fence. */
export function cleanAnswer(answer: string): string {
  return answer.trim().replace(/^```\w*\n?/, '').replace(/```$/, '');
}

/** The project's test command, chosen by the target file's ending. */
export function verificationCommand(path: string): string {
  const lower = path.toLowerCase();
  if (lower.endsWith('.py')) return 'pytest';
  if (lower.endsWith('.rs')) return 'cargo test';
  if (lower.endsWith('.go')) return 'go test';
  return 'npm test';
}

export const failureText = (maximum: number) => `El Agentic Loop en Modo Supremo falló tras agotar los ${maximum} intentos de auto-corrección.`;
export const escalationText = (model: string) => `⚠️ Escalando modelo automáticamente a ${model} (Nube) para resolver bloqueos complejos.`;
export const noEscalationText = (model: string) =>
  `⚠️ Sin clave de enrutamiento de Gemini guardada: el último intento sigue con ${model}. Guarda una clave de Gemini en Premium para escalar a la nube.`;

function messageOf(err: unknown): string {
  if (err instanceof Error) return err.message;
  return typeof err === 'string' ? err : String(err);
}

export async function runSupremoLoop(request: LoopRequest, deps: LoopDeps): Promise<LoopResult> {
  const report = request.onProgress;
  const memory: string[] = [];
  let target: ProviderRecord = { ...request.record, model: request.initialModel };

  report('🚀 Iniciando Agentic Loop Supremo REAL...');
  report(`📁 Proyecto: ${request.projectPath}`);
  report(`📄 Archivo objetivo: ${baseName(request.targetPath)}`);
  report(`💻 Ejecutador: ${request.command} (${request.useDocker ? 'Sandbox Docker' : 'Host Local'})`);

  for (let attempt = 1; attempt <= MAX_ATTEMPTS; attempt++) {
    report(`🤖 Checkpoint ${attempt}/${MAX_ATTEMPTS} - Invocando LLM (${target.model})...`);
    try {
      const code = cleanAnswer(await deps.generate(target, generationPrompt(request.objective, memory)));
      report('📝 Código generado con éxito. Escribiendo cambios en disco...');
      request.onCodeGenerated(code);
      await deps.writeFile(request.targetPath, code);
      report('🧪 Corriendo pruebas e instrumentación ACI...');
      const result = await deps.runSandbox({ command: request.command, useDocker: request.useDocker, projectPath: request.projectPath });
      if (result.success) {
        report(`✅ ¡Pruebas superadas en Checkpoint ${attempt}!`);
        report(result.output);
        return { success: true, finalCode: code, context: `Agentic Loop finalizado con éxito en el Checkpoint ${attempt} usando ${target.model}.` };
      }
      report('❌ Falló la verificación de tests (ACI).');
      report(result.output);
      memory.push(result.output);
    } catch (err) {
      const message = messageOf(err);
      report(`⚠️ Excepción en Checkpoint ${attempt}: ${message}`);
      memory.push(message);
    }
    if (attempt === 2 && LOCAL_PROVIDERS.includes(request.record.provider)) target = await escalate(target, deps, report);
  }
  return { success: false, error: failureText(MAX_ATTEMPTS) };
}

// A local server does not serve the cloud model: the escalated attempt goes to Gemini itself, with
// the routing key, or stays where it is when there is no key.
async function escalate(current: ProviderRecord, deps: LoopDeps, report: (line: string) => void): Promise<ProviderRecord> {
  const key = await deps.geminiKey().catch(() => '');
  if (!key) {
    report(noEscalationText(current.model));
    return current;
  }
  report(escalationText(ESCALATION_MODEL));
  return { provider: 'gemini', name: 'Google Gemini', baseUrl: providerEndpoints().gemini, model: ESCALATION_MODEL, apiKey: key };
}
