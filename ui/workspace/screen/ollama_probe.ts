// A quick look for a local Ollama server (first-run wizard): is it up, and which models has it?
import { fetchOllamaModelNames } from '../../assistant/providers/connection';
import { providerEndpoints } from '../../assistant/providers/endpoints';

export interface OllamaProbe {
  status: 'online' | 'offline';
  models: string[];
}

export async function probeLocalOllama(timeoutMs?: number): Promise<OllamaProbe> {
  const controller = new AbortController();
  const timer = timeoutMs === undefined ? undefined : setTimeout(() => controller.abort(), timeoutMs);
  // The abort also settles the wait by itself, whatever the request does with the signal.
  const aborted = new Promise<never>((_, reject) => {
    controller.signal.addEventListener('abort', () => reject(new Error('timed out')), { once: true });
  });
  aborted.catch(() => {});
  try {
    const models = await Promise.race([fetchOllamaModelNames(providerEndpoints().ollama, controller.signal), aborted]);
    return { status: 'online', models };
  } catch {
    return { status: 'offline', models: [] };
  } finally {
    clearTimeout(timer);
  }
}
