// The shape every built-in tool's executor has.
import type { ToolArgs } from './tool_args';
import type { AgentDeps } from './types';

export interface ToolContext {
  deps: AgentDeps;
  /** '' when no project is open. */
  projectPath: string;
  signal?: AbortSignal;
  /** The longest result a tool may hand back, so one file never fills the model's context. */
  maxResultChars?: number;
}

export interface ToolExecutor {
  /** The "tool" chat message posted before the tool acts. */
  progress(args: ToolArgs): string;
  /** The result text for the model; a thrown failure becomes "Error: ...". */
  run(args: ToolArgs, context: ToolContext): Promise<string>;
}
