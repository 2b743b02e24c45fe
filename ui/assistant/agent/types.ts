// What one agent run needs: the request, the project facts for the prompt, and every outside
// effect (native commands, the workspace, the chat, approvals, the model turn) as injected parts.
import type { FileNode } from '../../lib/types';
import type { ChatMessage } from '../chat/message';
import type { PieceHandler, ProviderRecord, Sampling, ToolDefinition, TurnResult, WireMessage } from '../providers/types';

export type Intent = 'chat' | 'code' | 'architect' | 'debug';

export interface AgentRequest {
  text: string;
  /** Data URLs. */
  images: string[];
  intent: Intent;
  /** A tool name such as "replace_in_file": the built-in tools are offered whatever the intent. */
  toolHint?: string;
  /** Provider, base URL, model and key of this request (after routing). */
  config: ProviderRecord;
  isContinuousMode: boolean;
  loopContext: string;
  semanticContext: string;
  /** The project's rules section (AGENTS.md, .kelt/rules.md), or empty. */
  projectRules?: string;
  memory: string;
  /** The "user" and "ai" messages that stood in the chat before this request. */
  history: ChatMessage[];
  /** Tool schemas of the active MCP catalogue entries, in catalogue order. */
  catalogueTools: ToolDefinition[];
}

/** The project index result as far as the prompt reads it; members may be missing. */
export interface ProjectIndexFacts {
  total_files?: number;
  languages?: unknown;
  symbols?: unknown;
}

export interface ProjectFacts {
  /** '' when no project is open. */
  path: string;
  index: ProjectIndexFacts | null;
  topLevelNames: string[];
}

export interface AgentNative {
  readFileContent(path: string): Promise<string>;
  saveFileContent(path: string, content: string): Promise<unknown>;
  getDirectoryTree(path: string, depth: number): Promise<FileNode[]>;
  searchInProject(path: string, query: string): Promise<unknown>;
  runShellCommand(command: string, cwd: string): Promise<string>;
}

export interface AgentWorkspace {
  openProject(path: string, quiet: boolean): Promise<void>;
  openFile(path: string): Promise<void>;
  proposeReview(path: string, originalCode: string, newCode: string): Promise<void>;
  /** Keeps the file's present state for undo before the agent writes `content` there; throws when it cannot. */
  recordWrite?(path: string, content: string): Promise<void>;
}

export type MessageId = number;

export interface AgentChat {
  /** Appends a message and returns its id for later updates. */
  post(message: ChatMessage): MessageId;
  /** Replaces a posted message (streamed answers grow piece by piece). */
  update(id: MessageId, message: ChatMessage): void;
  setThinking(on: boolean): void;
  setRunning(on: boolean): void;
}

export type TurnFunction = (
  record: ProviderRecord,
  messages: WireMessage[],
  tools: ToolDefinition[] | undefined,
  sampling: Sampling,
  onPiece: PieceHandler,
  signal?: AbortSignal,
) => Promise<TurnResult>;

export interface ShellApprovalRequest {
  command: string;
  cwd: string;
}

export interface OutsideApprovalRequest {
  tool: string;
  /** The path with "." and ".." resolved. */
  path: string;
}

export interface SwarmExecuteBody {
  task: string;
  agents: { id: string; name: string; role: string; description: string; color: string }[];
}

export interface AgentDeps {
  native: AgentNative;
  workspace: AgentWorkspace;
  chat: AgentChat;
  turn: TurnFunction;
  /** POST /api/swarm/execute with the session token; the raw streamed reply. */
  swarmExecute(body: SwarmExecuteBody, signal?: AbortSignal): Promise<Response>;
  /** Asks the user whether the command may run; true only on an explicit yes. */
  approve(request: ShellApprovalRequest): Promise<boolean>;
  /** Asks the user whether a tool may touch a path outside the open project folder. */
  approveOutside(request: OutsideApprovalRequest): Promise<boolean>;
  /** Runs a call of an MCP server's tool (asking the user first); null when the name is none of them. */
  callMcpTool?(name: string, args: Record<string, unknown>, signal?: AbortSignal): Promise<string | null>;
  /** Timer of the review proposal's delay; real time unless replaced. */
  sleep?(ms: number): Promise<void>;
  /** Id of a call found as a text tag; "call_" and random base-36 characters unless replaced. */
  newCallId?(): string;
}
