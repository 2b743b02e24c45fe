// The agent tool loop: prompt, tools, executors and the loop itself.
export { runAgent, TURN_LIMIT, CONTINUOUS_TURN_LIMIT, type AgentEnd, type AgentRunResult } from './run_agent';
export { productAgentDeps, nativeAgentCommands, type ScreenAgentParts } from './product_deps';
export { buildSystemPrompt, type SystemPromptInput } from './system_prompt';
export { detectFramework, type Framework } from './framework';
export { builtInTools, offeredTools, offersBuiltInTools, isPreciseIntent, BUILT_IN_TOOL_NAMES, type BuiltInToolName } from './tool_catalogue';
export { extractTextTagCall, type TextTagCall } from './text_tags';
export { formatListing } from './listing';
export { isInsideFolder, resolveLexically } from './project_bounds';
export type * from './types';
