// The agent loop: one chat request, answered turn after turn until the model stops calling tools.
import { errorText } from '../../lib/bridge';
import { RunCancelled, throwIfCancelled } from './cancellation';
import { contextWindow, fitConversation, promptBudget } from './context_budget';
import { assistantEntry, startConversation, toolEntry } from './conversation';
import { executeToolCall } from './execute_tool';
import { runStreamedTurn } from './streamed_turn';
import { buildSystemPrompt } from './system_prompt';
import { isPreciseIntent, offeredTools, offersBuiltInTools } from './tool_catalogue';
import { parseToolArguments } from './tool_args';
import { chatTexts } from './tool_texts';
import type { AgentDeps, AgentRequest, ProjectFacts } from './types';
import type { WireMessage } from '../providers/types';

export const TURN_LIMIT = 10;
export const CONTINUOUS_TURN_LIMIT = 50;

export type AgentEnd =
  | 'answered' // a turn without tool calls
  | 'single-turn' // no built-in tools offered: one turn only
  | 'turn-limit'
  | 'failed'
  | 'cancelled';

export interface AgentRunResult {
  end: AgentEnd;
  turns: number;
  conversation: WireMessage[];
}

function isEmptyAnswer(entry: WireMessage | undefined): boolean {
  return !!entry && entry.content === '' && !entry.thinking;
}

export async function runAgent(request: AgentRequest, project: ProjectFacts, deps: AgentDeps, signal?: AbortSignal): Promise<AgentRunResult> {
  const systemPrompt = buildSystemPrompt({
    intent: request.intent,
    loopContext: request.loopContext,
    semanticContext: request.semanticContext,
    memory: request.memory,
    project,
    projectRules: request.projectRules,
  });
  const conversation = startConversation(systemPrompt, request.history, request.text, request.images);
  const tools = offeredTools(request, project.path);
  const keepsGoing = offersBuiltInTools(request);
  const sampling = { precise: isPreciseIntent(request.intent) };
  const limit = request.isContinuousMode ? CONTINUOUS_TURN_LIMIT : TURN_LIMIT;
  const budget = promptBudget(request.config);
  // A single tool result may take about half of what the prompt can hold.
  const context = { deps, projectPath: project.path, signal, maxResultChars: Math.floor(budget * 3.5 * 0.5) };
  let announcedFit = false;
  let turns = 0;
  let calledTool = false;
  let end: AgentEnd = 'turn-limit';
  try {
    while (turns < limit) {
      throwIfCancelled(signal);
      turns++;
      const fitted = fitConversation(conversation, budget);
      if ((fitted.shortened || fitted.dropped) && !announcedFit) {
        announcedFit = true;
        deps.chat.post({ role: 'system', text: chatTexts.contextFitted(contextWindow(request.config), fitted.shortened, fitted.dropped) });
      }
      const { result, calls } = await runStreamedTurn(deps, request.config, fitted.messages, tools, sampling, signal);
      conversation.push(assistantEntry(result, calls));
      if (!calls.length) {
        end = 'answered';
        break;
      }
      calledTool = true;
      for (const call of calls) {
        throwIfCancelled(signal);
        const args = parseToolArguments(call);
        conversation.push(toolEntry(call, await executeToolCall(call.function.name, args, context)));
      }
      deps.chat.setThinking(true);
      if (!keepsGoing) {
        end = 'single-turn';
        break;
      }
    }
    if (!calledTool && isEmptyAnswer(conversation.at(-1))) deps.chat.post({ role: 'ai', text: chatTexts.noAnswer });
  } catch (err) {
    if (err instanceof RunCancelled || signal?.aborted) {
      end = 'cancelled';
    } else {
      end = 'failed';
      deps.chat.post({ role: 'ai', text: chatTexts.connectionError(err instanceof Error || typeof err === 'string' ? errorText(err) : '') });
    }
  } finally {
    deps.chat.setThinking(false);
    deps.chat.setRunning(false);
  }
  return { end, turns, conversation };
}
