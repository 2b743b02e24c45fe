// Smart Economy: a local model first condenses a large request to its technical core, so the paid
// cloud model reads far fewer tokens while still seeing the original request.
import { providerEndpoints } from '../providers/endpoints';
import { generateOnce } from '../providers/generate_once';
import { generalLocalModel } from './local_models';
import type { AppendToLast, PostMessage, RoutingResult } from './types';

/** Streams one prompt through a model of the local Ollama server; resolves with the whole answer. */
export type CompressorSend = (model: string, prompt: string, onPiece: (text: string) => void) => Promise<string>;

export const sendToCompressor: CompressorSend = (model, prompt, onPiece) =>
  generateOnce({ provider: 'ollama', name: model, baseUrl: providerEndpoints().ollama, model, apiKey: '' }, prompt, { use: 'compressor', onPiece });

export interface HybridDeps {
  localModels: readonly string[];
  post: PostMessage;
  appendToLast: AppendToLast;
  compress?: CompressorSend;
}

export function compressorPrompt(request: string): string {
  return [
    'Actúa exclusivamente como un COMPRESOR DE DATOS TÉCNICOS.',
    'Reglas estrictas:',
    '1. IGNORA lenguaje conversacional.',
    '2. EXTRAE únicamente firmas de funciones, variables afectadas, mensajes de error literales y dependencias.',
    '3. NO des explicaciones. NO soluciones el problema.',
    '',
    '--- INICIO DEL TEXTO ---',
    request,
    '--- FIN DEL TEXTO ---',
    'SALIDA CONDENSADA:',
  ].join('\n');
}

export function expertPrompt(summary: string, request: string): string {
  return [
    'Actúa como Ingeniero de Software Principal. Se te da un contexto resumido y la petición original.',
    'Usa tu máximo razonamiento para dar una solución definitiva y de máxima calidad.',
    '',
    '--- CONTEXTO TÉCNICO RESUMIDO ---',
    summary,
    '',
    '--- PETICIÓN ---',
    request,
    '',
    'Proporciona tu análisis experto y solución:',
  ].join('\n');
}

/** New request text for the routed cloud provider; unchanged when the local compression fails. */
export async function hybridStep(state: RoutingResult, deps: HybridDeps): Promise<RoutingResult> {
  deps.post({ role: 'ai', text: '♻️ **Smart Economy:** Usando modelo Local para extraer pulpa técnica (ahorro masivo de tokens)...' });
  deps.post({ role: 'ai', text: '', modelRouted: 'Compresor Local (0 Tokens)' });
  let summary = '';
  try {
    const compress = deps.compress ?? sendToCompressor;
    await compress(generalLocalModel(deps.localModels), compressorPrompt(state.text), (piece) => {
      summary += piece;
      deps.appendToLast(piece);
    });
  } catch (error) {
    console.error('Error en Pipeline Híbrido:', error);
    deps.post({ role: 'ai', text: '⚠️ Error en Pipeline Híbrido local. Pasando directamente a Premium...' });
    return state;
  }
  deps.post({ role: 'ai', text: `✅ Extracción completada. Enviando síntesis ultracondensada a ${state.provider} (Premium) para resolución experta.` });
  return { ...state, text: expertPrompt(summary, state.text) };
}
