// replace_in_file never writes: the change waits in the editor's review mode for the user.
import { baseName } from '../../workspace/session/texts';
import { textArg } from './tool_args';
import type { ToolExecutor } from './tool_executor';
import { progressTexts, resultTexts } from './tool_texts';

/** Lets the editor load the file before it enters review mode. */
export const REVIEW_DELAY_MS = 300;

/** The first occurrence replaced, the replacement taken literally ("$&" stays "$&"). */
export function proposedText(content: string, target: string, replacement: string): string {
  const at = target ? content.indexOf(target) : -1;
  return at < 0 ? content : content.slice(0, at) + replacement + content.slice(at + target.length);
}

const realSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export const replaceInFileTool: ToolExecutor = {
  progress: (args) => progressTexts.replace_in_file(baseName(textArg(args, 'path'))),
  async run(args, { deps }) {
    const path = textArg(args, 'path');
    const original = await deps.native.readFileContent(path);
    const proposed = proposedText(original, textArg(args, 'target'), textArg(args, 'replacement'));
    await deps.workspace.openFile(path);
    await (deps.sleep ?? realSleep)(REVIEW_DELAY_MS);
    await deps.workspace.proposeReview(path, original, proposed);
    return resultTexts.reviewProposed(path);
  },
};
