// invoke_subagent: one persona of the companion's swarm engine takes the task; its messages are
// the answer.
import { errorText } from '../../lib/bridge';
import { readDataJson } from '../../lib/streams';
import { textArg } from './tool_args';
import type { ToolExecutor } from './tool_executor';
import { progressTexts, resultTexts, SWARM_ENGINE_FAILED } from './tool_texts';
import type { SwarmExecuteBody } from './types';

export function subagentRequest(role: string, prompt: string): SwarmExecuteBody {
  return {
    task: prompt,
    agents: [{ id: 'temp_subagent_id', name: role, role, description: 'Agente autónomo delegado por el CEO', color: '#00f5d4' }],
  };
}

interface SwarmEvent {
  agent?: unknown;
  msg?: unknown;
}

async function collectAnswer(res: Response, role: string): Promise<string> {
  let collected = '';
  if (!res.body) return collected;
  for await (const event of readDataJson<SwarmEvent>(res.body, false)) {
    if (event && event.agent === role && typeof event.msg === 'string') collected += `${event.msg} `;
  }
  return collected;
}

export const invokeSubagentTool: ToolExecutor = {
  progress: (args) => progressTexts.invoke_subagent(textArg(args, 'role')),
  async run(args, { deps, signal }) {
    const role = textArg(args, 'role');
    try {
      const res = await deps.swarmExecute(subagentRequest(role, textArg(args, 'prompt')), signal);
      if (!res.ok) throw new Error(SWARM_ENGINE_FAILED);
      const answer = await collectAnswer(res, role);
      return answer ? resultTexts.subagentDone(role, answer) : resultTexts.subagentSilent;
    } catch (err) {
      return resultTexts.subagentFailed(errorText(err));
    }
  },
};
