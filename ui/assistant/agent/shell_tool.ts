// run_command: the command runs only after the user said yes to it.
import { textArg } from './tool_args';
import type { ToolExecutor } from './tool_executor';
import { progressTexts, resultTexts } from './tool_texts';

export const runCommandTool: ToolExecutor = {
  progress: (args) => progressTexts.run_command(textArg(args, 'command')),
  async run(args, { deps, projectPath, signal }) {
    const command = textArg(args, 'command');
    const cwd = textArg(args, 'cwd') || projectPath;
    const approved = await deps.approve({ command, cwd });
    // A run cancelled while the question was open does not start the command either.
    if (!approved || signal?.aborted) return resultTexts.commandDeclined(command);
    return resultTexts.commandOutput(await deps.native.runShellCommand(command, cwd));
  },
};
