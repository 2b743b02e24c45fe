// The loop's outside effects in the product: model requests through the provider layer, the file
// write through the native command (the companion's writer as fallback), and the companion's sandbox
// and toolchain.
import { generateOnce } from '../../assistant/providers/generate_once';
import { readSecureCredential, routingKeyAccount } from '../../assistant/routing/routing_keys';
import { commands, isDesktop } from '../../lib/bridge';
import { answerErrorText, companionCall, companionFetch } from '../../lib/companion';
import type { LoopDeps, SandboxResult } from './supremo_loop';

export async function writeTargetFile(path: string, content: string): Promise<void> {
  if (isDesktop()) {
    try {
      await commands.saveFileContent(path, content);
      return;
    } catch (err) {
      console.warn('Error guardando con el comando nativo, se usa el escritor del servicio:', err);
    }
  }
  const res = await companionFetch('/api/write-file', { body: { path, content } });
  if (res.ok) return;
  const reason = answerErrorText(await res.json().catch(() => null));
  throw new Error(`Fallback file writer failed: ${res.statusText || res.status}${reason ? ` (${reason})` : ''}`);
}

export async function runSandbox(request: { command: string; useDocker: boolean; projectPath: string }): Promise<SandboxResult> {
  const reply = await companionCall<{ success?: unknown; output?: unknown }>('/api/execute-sandbox', { body: request });
  if (!reply.ok) throw new Error(answerErrorText(reply.body) ?? 'Error en el Sandbox de ejecución');
  return { success: reply.body?.success === true, output: typeof reply.body?.output === 'string' ? reply.body.output : '' };
}

export const productLoopDeps: LoopDeps = {
  generate: (record, prompt) => generateOnce(record, prompt, { use: record.provider === 'gemini' ? 'codeEscalation' : 'codeGeneration' }),
  writeFile: writeTargetFile,
  runSandbox,
  geminiKey: () => readSecureCredential(routingKeyAccount('gemini')),
};
