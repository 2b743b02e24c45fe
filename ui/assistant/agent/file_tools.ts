// read_file, write_file, list_directory and search_in_project. A path outside the open project
// folder is touched only after the user allowed it.
import { baseName } from '../../workspace/session/texts';
import { formatListing } from './listing';
import { isInsideFolder, resolveLexically } from './project_bounds';
import { textArg } from './tool_args';
import type { ToolContext, ToolExecutor } from './tool_executor';
import { progressTexts, resultTexts } from './tool_texts';

/** null when the tool may go on; otherwise the result that tells the model it was refused. */
async function refusalOutsideProject(tool: string, path: string, context: ToolContext): Promise<string | null> {
  // An empty path reaches nothing: the native command answers with its own error.
  if (!path || isInsideFolder(path, context.projectPath)) return null;
  const shown = resolveLexically(path) ?? path;
  const allowed = await context.deps.approveOutside({ tool, path: shown });
  return allowed && !context.signal?.aborted ? null : resultTexts.outsideDeclined(shown);
}

export const readFileTool: ToolExecutor = {
  progress: (args) => progressTexts.read_file(baseName(textArg(args, 'path'))),
  async run(args, context) {
    const path = textArg(args, 'path');
    const refusal = await refusalOutsideProject('read_file', path, context);
    if (refusal) return refusal;
    const text = await context.deps.native.readFileContent(path);
    const max = context.maxResultChars;
    if (!max || text.length <= max) return text;
    return `${text.slice(0, max)}\n${resultTexts.fileCut(max, text.length)}`;
  },
};

export const writeFileTool: ToolExecutor = {
  progress: (args) => progressTexts.write_file(baseName(textArg(args, 'path'))),
  async run(args, context) {
    const path = textArg(args, 'path');
    const refusal = await refusalOutsideProject('write_file', path, context);
    if (refusal) return refusal;
    const content = textArg(args, 'content');
    await context.deps.workspace.recordWrite?.(path, content);
    await context.deps.native.saveFileContent(path, content);
    // Reloading shows the new file in the tree and posts the project message to the chat.
    if (context.projectPath) await context.deps.workspace.openProject(context.projectPath, false);
    return resultTexts.fileSaved(path);
  },
};

export const listDirectoryTool: ToolExecutor = {
  progress: (args) => {
    const path = textArg(args, 'path');
    return progressTexts.list_directory(baseName(path) || path);
  },
  async run(args, context) {
    const path = textArg(args, 'path');
    const refusal = await refusalOutsideProject('list_directory', path, context);
    if (refusal) return refusal;
    return formatListing(path, await context.deps.native.getDirectoryTree(path, 0));
  },
};

export const searchInProjectTool: ToolExecutor = {
  progress: (args) => progressTexts.search_in_project(textArg(args, 'query')),
  async run(args, context) {
    const path = textArg(args, 'path');
    const refusal = await refusalOutsideProject('search_in_project', path, context);
    if (refusal) return refusal;
    return JSON.stringify(await context.deps.native.searchInProject(path, textArg(args, 'query')), null, 2);
  },
};
