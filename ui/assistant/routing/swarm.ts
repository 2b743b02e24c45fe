// Swarm mode: the request goes to several local models at once, and one of them is then asked to
// merge their answers into a single best answer.
import { errorText } from '../../lib/bridge';
import { generateOnce } from '../providers/generate_once';
import { chatModels } from '../providers/model_filters';
import { generalLocalModel, preferredChatModel } from './local_models';
import type { PostMessage, RoutingResult } from './types';

/** Asks one Ollama model one prompt, with the swarm's generation parameters. */
export type SwarmSend = (baseUrl: string, model: string, prompt: string) => Promise<string>;

export const sendToSwarmModel: SwarmSend = (baseUrl, model, prompt) =>
  generateOnce({ provider: 'ollama', name: model, baseUrl, model, apiKey: '' }, prompt, { use: 'swarm' });

export interface SwarmDeps {
  post: PostMessage;
  send?: SwarmSend;
  setThinking?: () => void;
}

const SWARM_SIZE = 3;
const CONSOLIDATOR_FAMILIES = ['qwen', 'llama'];

export function consolidationPrompt(request: string, answers: readonly string[]): string {
  return [
    `El usuario hizo la siguiente solicitud: "${request}".`,
    'He enviado esta solicitud a diferentes modelos de IA en paralelo y obtuve estas respuestas:',
    answers.join('\n\n---\n\n'),
    'Tu tarea como agente consolidador es fusionar, analizar y sintetizar la mejor y más completa respuesta final para el usuario extrayendo lo mejor de cada una. No menciones "basado en las respuestas", actúa directamente como la IA definitiva resolviendo el problema.',
  ].join('\n\n');
}

async function askModel(send: SwarmSend, baseUrl: string, model: string, request: string): Promise<string> {
  try {
    return `[Respuesta de ${model}]:\n${await send(baseUrl, model, request)}`;
  } catch (error) {
    return `[Error en ${model}]: ${errorText(error)}`;
  }
}

/** New request text and model for a swarm request on a local configuration. */
export async function swarmStep(state: RoutingResult, availableModels: readonly string[], deps: SwarmDeps): Promise<RoutingResult> {
  try {
    if (availableModels.length === 1) return { ...state, model: generalLocalModel(availableModels) };
    if (availableModels.length === 0) return state;

    deps.setThinking?.();
    deps.post({ role: 'system', text: '🔄 **Swarm (Auto):** Multiplexando consulta a múltiples agentes locales para fusionar la mejor respuesta...' });
    const send = deps.send ?? sendToSwarmModel;
    const members = chatModels([...availableModels]).slice(0, SWARM_SIZE);
    const answers = await Promise.all(members.map((model) => askModel(send, state.baseUrl, model, state.text)));
    return {
      ...state,
      text: consolidationPrompt(state.text, answers),
      model: preferredChatModel(availableModels, CONSOLIDATOR_FAMILIES) ?? availableModels[0],
    };
  } catch (error) {
    console.error('Error en modo Swarm:', error);
    return state;
  }
}
