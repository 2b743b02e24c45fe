import { describe, expect, it, vi } from 'vitest';
import { hybridStep, type CompressorSend } from './hybrid';
import type { RoutingResult } from './types';

const start: RoutingResult = {
  text: 'Falla login()\nTypeError: token is undefined',
  intent: 'debug', provider: 'anthropic', baseUrl: 'https://api.anthropic.com', model: 'claude-3-7-sonnet-20250219', key: 'ant-1', hybrid: true,
};

/** A chat that keeps posted messages and appends streamed text to the newest one. */
function chat() {
  const messages: { role: string; text: string; modelRouted?: string }[] = [];
  return {
    messages,
    post: (m: (typeof messages)[number]) => messages.push({ ...m }),
    appendToLast: (text: string) => {
      messages[messages.length - 1].text += text;
    },
  };
}

/** A compressor that streams the given pieces, then fails when `failure` is given. */
function streaming(pieces: string[], failure?: Error) {
  return vi.fn<CompressorSend>(async (_model, _prompt, onPiece) => {
    for (const piece of pieces) onPiece(piece);
    if (failure) throw failure;
    return pieces.join('');
  });
}

describe('Smart Economy', () => {
  it('condenses the request locally and hands the cloud model the summary with the original request', async () => {
    const c = chat();
    const compress = streaming(['fn login(user)', '; TypeError: token is undefined']);
    const routed = await hybridStep(start, { localModels: ['nomic-embed-text', 'phi3', 'qwen2.5'], compress, post: c.post, appendToLast: c.appendToLast });

    expect(compress).toHaveBeenCalledWith('qwen2.5', `Actúa exclusivamente como un COMPRESOR DE DATOS TÉCNICOS.
Reglas estrictas:
1. IGNORA lenguaje conversacional.
2. EXTRAE únicamente firmas de funciones, variables afectadas, mensajes de error literales y dependencias.
3. NO des explicaciones. NO soluciones el problema.

--- INICIO DEL TEXTO ---
Falla login()
TypeError: token is undefined
--- FIN DEL TEXTO ---
SALIDA CONDENSADA:`, expect.any(Function));
    expect(c.messages).toEqual([
      { role: 'ai', text: '♻️ **Smart Economy:** Usando modelo Local para extraer pulpa técnica (ahorro masivo de tokens)...' },
      { role: 'ai', text: 'fn login(user); TypeError: token is undefined', modelRouted: 'Compresor Local (0 Tokens)' },
      { role: 'ai', text: '✅ Extracción completada. Enviando síntesis ultracondensada a anthropic (Premium) para resolución experta.' },
    ]);
    expect(routed).toEqual({ ...start, text: `Actúa como Ingeniero de Software Principal. Se te da un contexto resumido y la petición original.
Usa tu máximo razonamiento para dar una solución definitiva y de máxima calidad.

--- CONTEXTO TÉCNICO RESUMIDO ---
fn login(user); TypeError: token is undefined

--- PETICIÓN ---
Falla login()
TypeError: token is undefined

Proporciona tu análisis experto y solución:` });
  });

  it.each([
    [[], 'llama3.1'],
    [['phi3'], 'phi3'],
    [['nomic-embed-text', 'gemma2:2b', 'llama3.2'], 'gemma2:2b'],
  ])('compresses with the local model chosen from %j: %s', async (localModels, model) => {
    const c = chat();
    const compress = streaming(['x']);
    await hybridStep(start, { localModels, compress, post: c.post, appendToLast: c.appendToLast });
    expect(compress.mock.calls[0][0]).toBe(model);
  });

  it('goes straight to the cloud model with the request unchanged when the compressor fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const c = chat();
    const compress = streaming(['fn login'], new Error('Ollama fallback failed with status 500'));
    const routed = await hybridStep(start, { localModels: ['llama3.1'], compress, post: c.post, appendToLast: c.appendToLast });
    expect(routed).toBe(start);
    expect(c.messages.slice(1)).toEqual([
      { role: 'ai', text: 'fn login', modelRouted: 'Compresor Local (0 Tokens)' },
      { role: 'ai', text: '⚠️ Error en Pipeline Híbrido local. Pasando directamente a Premium...' },
    ]);
  });
});
