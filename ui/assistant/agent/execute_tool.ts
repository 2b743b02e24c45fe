// Runs one tool call: the progress message, the tool's action, and the failure rule.
import { errorText } from '../../lib/bridge';
import { listDirectoryTool, readFileTool, searchInProjectTool, writeFileTool } from './file_tools';
import { replaceInFileTool } from './review_tool';
import { runCommandTool } from './shell_tool';
import { invokeSubagentTool } from './subagent_tool';
import type { ToolArgs } from './tool_args';
import type { BuiltInToolName } from './tool_catalogue';
import type { ToolContext, ToolExecutor } from './tool_executor';
import { chatTexts, resultTexts } from './tool_texts';

const EXECUTORS: Record<BuiltInToolName, ToolExecutor> = {
  read_file: readFileTool,
  write_file: writeFileTool,
  list_directory: listDirectoryTool,
  search_in_project: searchInProjectTool,
  replace_in_file: replaceInFileTool,
  run_command: runCommandTool,
  invoke_subagent: invokeSubagentTool,
};

/** MCP tools run through their server; names that are no tool at all give empty text. */
async function executeMcpTool(name: string, args: ToolArgs, { deps, signal }: ToolContext): Promise<string> {
  if (!deps.callMcpTool) return '';
  try {
    return (await deps.callMcpTool(name, args, signal)) ?? '';
  } catch (err) {
    const error = errorText(err);
    deps.chat.post({ role: 'tool', text: chatTexts.toolFailed(name, error), toolName: name });
    return resultTexts.toolFailed(error);
  }
}

/** The result text for the model. */
export async function executeToolCall(name: string, args: ToolArgs, context: ToolContext): Promise<string> {
  if (!Object.hasOwn(EXECUTORS, name)) return executeMcpTool(name, args, context);
  const executor = EXECUTORS[name as BuiltInToolName];
  const { chat } = context.deps;
  chat.post({ role: 'tool', text: executor.progress(args), toolName: name });
  try {
    return await executor.run(args, context);
  } catch (err) {
    const error = errorText(err);
    chat.post({ role: 'tool', text: chatTexts.toolFailed(name, error), toolName: name });
    return resultTexts.toolFailed(error);
  }
}
