// The agent's dependencies as the product provides them: the bridge's native commands, the model
// layer's streamed turn and the companion. The chat, the workspace and the approval dialogs come
// from the screen that runs the agent.
import { commands } from '../../lib/bridge';
import { companionFetch } from '../../lib/companion';
import { streamChatTurn } from '../providers/chat_turn';
import type { AgentDeps, AgentNative } from './types';

export const nativeAgentCommands: AgentNative = {
  readFileContent: (path) => commands.readFileContent(path),
  saveFileContent: (path, content) => commands.saveFileContent(path, content),
  getDirectoryTree: (path, depth) => commands.getDirectoryTree(path, depth),
  searchInProject: (path, query) => commands.searchInProject(path, query),
  runShellCommand: (command, cwd) => commands.runShellCommand(command, cwd),
};

export type ScreenAgentParts = Pick<AgentDeps, 'workspace' | 'chat' | 'approve' | 'approveOutside' | 'callMcpTool'>;

export function productAgentDeps(parts: ScreenAgentParts): AgentDeps {
  return {
    ...parts,
    native: nativeAgentCommands,
    turn: (record, messages, tools, sampling, onPiece, signal) => streamChatTurn(record, messages, tools, sampling, onPiece, signal),
    swarmExecute: (body, signal) => companionFetch('/api/swarm/execute', { body, signal }),
  };
}
