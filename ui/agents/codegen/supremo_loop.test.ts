import { describe, expect, it } from 'vitest';
import type { ProviderRecord } from '../../assistant/providers/types';
import { cleanAnswer, failureText, generationPrompt, runSupremoLoop, verificationCommand, type LoopDeps, type SandboxResult } from './supremo_loop';

const FENCE = '```';

describe('cleanAnswer', () => {
  it.each([
    ['fenced with a language word', `${FENCE}python\ndef f():\n    return 1\n${FENCE}`, 'def f():\n    return 1\n'],
    ['fenced without a word', `  ${FENCE}\nx = 1\n${FENCE}  \n`, 'x = 1\n'],
    ['plain code, blanks around', '\n\n  let a = 1;\n', 'let a = 1;'],
    ['fence word with digits and underscore', `${FENCE}c_99\nint x;${FENCE}`, 'int x;'],
    ['a fence inside the code stays', `a = "${FENCE}"\nb = 2`, `a = "${FENCE}"\nb = 2`],
  ])('%s', (_name, answer, expected) => {
    expect(cleanAnswer(answer)).toBe(expected);
  });
});

describe('verificationCommand', () => {
  it.each([
    ['/p/tests/test_tax.py', 'pytest'],
    ['/p/src/main.rs', 'cargo test'],
    ['/p/cmd/server.go', 'go test'],
    ['/p/src/app.tsx', 'npm test'],
    ['/p/README', 'npm test'],
    ['/p/SCRIPT.PY', 'pytest'],
  ])('%s → %s', (path, command) => {
    expect(verificationCommand(path)).toBe(command);
  });
});

describe('generationPrompt', () => {
  it('has no error section while nothing failed, and numbered entries after failures', () => {
    const first = generationPrompt('Suma dos números', []);
    expect(first).toBe(
      'Eres el Agente de Desarrollo de KELT DUZE en Modo Supremo.\n' +
        'Debes generar el código fuente completo y corregido para resolver la siguiente especificación:\n\n' +
        '[ESPECIFICACIÓN]\nSuma dos números\n\n\n' +
        `IMPORTANTE: Deberás devolver únicamente el código fuente plano del archivo. NO incluyas explicaciones, NO uses bloques de markdown con triple comilla (${FENCE}). Empieza a escribir el código directamente.`,
    );
    expect(generationPrompt('Suma', ['E1', 'E2'])).toContain('[ESPECIFICACIÓN]\nSuma\n\n\n[CONTEXTO DE ERRORES ANTERIORES - ACI]\nIntento 1:\nE1\n\nIntento 2:\nE2\n\nIMPORTANTE:');
  });
});

type Step = { answer?: string; generateError?: string; writeError?: string; sandbox?: SandboxResult; sandboxError?: string };

const ollama: ProviderRecord = { provider: 'ollama', name: 'Ollama (Local)', baseUrl: 'http://127.0.0.1:11434', model: 'llama3', apiKey: '' };
const openai: ProviderRecord = { provider: 'openai', name: 'OpenAI', baseUrl: 'https://api.openai.com', model: 'gpt-4o', apiKey: '__keychain__' };

function harness(steps: Step[], geminiKey = '') {
  const calls: { record: ProviderRecord; prompt: string }[] = [];
  const writes: [string, string][] = [];
  const sandboxes: unknown[] = [];
  const shown: string[] = [];
  const lines: string[] = [];
  let i = -1;
  const deps: LoopDeps = {
    async generate(record, prompt) {
      i++;
      calls.push({ record, prompt });
      if (steps[i].generateError) throw new Error(steps[i].generateError);
      return steps[i].answer ?? 'code';
    },
    async writeFile(path, content) {
      if (steps[i].writeError) throw new Error(steps[i].writeError);
      writes.push([path, content]);
    },
    async runSandbox(request) {
      sandboxes.push(request);
      if (steps[i].sandboxError) throw new Error(steps[i].sandboxError);
      return steps[i].sandbox ?? { success: false, output: 'no' };
    },
    geminiKey: async () => geminiKey,
  };
  const run = (record: ProviderRecord, useDocker = false) =>
    runSupremoLoop(
      {
        objective: 'Que pase test_tax',
        initialModel: 'qwen2.5-coder:7b',
        record,
        useDocker,
        projectPath: '/home/u/QuillfenCode/tax',
        command: 'pytest',
        targetPath: '/home/u/QuillfenCode/tax/tax.py',
        onProgress: (line) => lines.push(line),
        onCodeGenerated: (code) => shown.push(code),
      },
      deps,
    );
  return { run, calls, writes, sandboxes, shown, lines };
}

const fail = (output: string): Step => ({ answer: `v-${output}`, sandbox: { success: false, output } });

describe('runSupremoLoop', () => {
  it('succeeds on the second attempt: the code is shown, written, tested and the first failure fed back', async () => {
    const h = harness([fail('AssertionError: 3 != 4'), { answer: `${FENCE}python\ndef tax(x): return x\n${FENCE}`, sandbox: { success: true, output: '1 passed' } }]);
    const result = await h.run(ollama);
    expect(result).toEqual({ success: true, finalCode: 'def tax(x): return x\n', context: 'Agentic Loop finalizado con éxito en el Checkpoint 2 usando qwen2.5-coder:7b.' });
    expect(h.lines).toEqual([
      '🚀 Iniciando Agentic Loop Supremo REAL...',
      '📁 Proyecto: /home/u/QuillfenCode/tax',
      '📄 Archivo objetivo: tax.py',
      '💻 Ejecutador: pytest (Host Local)',
      '🤖 Checkpoint 1/3 - Invocando LLM (qwen2.5-coder:7b)...',
      '📝 Código generado con éxito. Escribiendo cambios en disco...',
      '🧪 Corriendo pruebas e instrumentación ACI...',
      '❌ Falló la verificación de tests (ACI).',
      'AssertionError: 3 != 4',
      '🤖 Checkpoint 2/3 - Invocando LLM (qwen2.5-coder:7b)...',
      '📝 Código generado con éxito. Escribiendo cambios en disco...',
      '🧪 Corriendo pruebas e instrumentación ACI...',
      '✅ ¡Pruebas superadas en Checkpoint 2!',
      '1 passed',
    ]);
    expect(h.shown).toEqual(['v-AssertionError: 3 != 4', 'def tax(x): return x\n']);
    expect(h.writes.map(([path]) => path)).toEqual(['/home/u/QuillfenCode/tax/tax.py', '/home/u/QuillfenCode/tax/tax.py']);
    expect(h.sandboxes[0]).toEqual({ command: 'pytest', useDocker: false, projectPath: '/home/u/QuillfenCode/tax' });
    expect(h.calls[0].prompt).not.toContain('[CONTEXTO DE ERRORES ANTERIORES - ACI]');
    expect(h.calls[1].prompt).toContain('Intento 1:\nAssertionError: 3 != 4');
    expect(h.calls.map((c) => c.record.model)).toEqual(['qwen2.5-coder:7b', 'qwen2.5-coder:7b']);
  });

  it('three failures end with the failure text; the third prompt carries attempts 1 and 2', async () => {
    const h = harness([fail('F1'), fail('F2'), fail('F3')]);
    const result = await h.run(openai, true);
    expect(result).toEqual({ success: false, error: failureText(3) });
    expect(failureText(3)).toBe('El Agentic Loop en Modo Supremo falló tras agotar los 3 intentos de auto-corrección.');
    expect(h.lines[3]).toBe('💻 Ejecutador: pytest (Sandbox Docker)');
    expect(h.calls).toHaveLength(3);
    expect(h.calls[2].prompt).toContain('[CONTEXTO DE ERRORES ANTERIORES - ACI]\nIntento 1:\nF1\n\nIntento 2:\nF2\n');
    expect(h.calls[2].prompt).not.toContain('F3');
    // A cloud record is never escalated.
    expect(h.calls.map((c) => [c.record.provider, c.record.model])).toEqual(Array(3).fill(['openai', 'qwen2.5-coder:7b']));
    expect(h.lines.some((l) => l.includes('Escalando'))).toBe(false);
  });

  it.each([
    ['generation', { generateError: 'Ollama generation error: Not Found' }, 'Ollama generation error: Not Found', 0],
    ['writing', { answer: 'x', writeError: 'Fallback file writer failed: Forbidden' }, 'Fallback file writer failed: Forbidden', 0],
    ['sandbox', { answer: 'x', sandboxError: 'Error en el Sandbox de ejecución' }, 'Error en el Sandbox de ejecución', 1],
  ] as [string, Step, string, number][])('an exception in %s is reported, remembered and the loop goes on', async (_name, step, message, sandboxRuns) => {
    const h = harness([step, { answer: 'ok', sandbox: { success: true, output: 'fine' } }]);
    const result = await h.run(openai);
    expect(result.success).toBe(true);
    expect(h.lines).toContain(`⚠️ Excepción en Checkpoint 1: ${message}`);
    expect(h.calls[1].prompt).toContain(`Intento 1:\n${message}`);
    expect(h.sandboxes).toHaveLength(sandboxRuns + 1);
  });

  it('with a Gemini routing key, a local record escalates the third attempt to Gemini itself', async () => {
    const h = harness([fail('F1'), fail('F2'), { answer: 'done', sandbox: { success: true, output: 'ok' } }], 'AIza-routing');
    const result = await h.run(ollama);
    expect(result).toMatchObject({ success: true, context: 'Agentic Loop finalizado con éxito en el Checkpoint 3 usando gemini-1.5-pro.' });
    expect(h.calls[2].record).toMatchObject({ provider: 'gemini', model: 'gemini-1.5-pro', apiKey: 'AIza-routing', baseUrl: 'https://generativelanguage.googleapis.com' });
    expect(h.lines).toContain('⚠️ Escalando modelo automáticamente a gemini-1.5-pro (Nube) para resolver bloqueos complejos.');
    expect(h.lines).toContain('🤖 Checkpoint 3/3 - Invocando LLM (gemini-1.5-pro)...');
  });

  it('without a Gemini key the local record keeps its model and the console says why', async () => {
    const h = harness([fail('F1'), { generateError: 'boom' }, fail('F3')]);
    await h.run(ollama);
    expect(h.calls.map((c) => c.record.model)).toEqual(['qwen2.5-coder:7b', 'qwen2.5-coder:7b', 'qwen2.5-coder:7b']);
    expect(h.calls[2].record.provider).toBe('ollama');
    expect(h.lines.some((l) => l.includes('Escalando'))).toBe(false);
    expect(h.lines).toContain('⚠️ Sin clave de enrutamiento de Gemini guardada: el último intento sigue con qwen2.5-coder:7b. Guarda una clave de Gemini en Premium para escalar a la nube.');
    expect(h.lines.indexOf('🤖 Checkpoint 3/3 - Invocando LLM (qwen2.5-coder:7b)...')).toBeGreaterThan(h.lines.findIndex((l) => l.startsWith('⚠️ Sin clave')));
  });
});
