// The chat's message record: what the panel shows, what the companion stores, and what the agent
// posts while it works.
import type { CheckpointRef } from '../checkpoints/checkpoint_file';

export type ChatRole = 'user' | 'ai' | 'tool' | 'system';

export interface ChatMessage {
  role: ChatRole;
  text: string;
  /** Reasoning text streamed with an answer. */
  thinking?: string;
  /** The model that produced the answer, or a label for a local stage. */
  modelRouted?: string;
  /** The tool that a "tool" message reports. */
  toolName?: string;
  /**
   * The image command's answer: the generated picture's address. Only such a message shows a
   * picture; in any other answer an address written by the model stays text.
   */
  picture?: string;
  /** The answer of an agent request that changed files: where its checkpoint is, for undo. */
  checkpoint?: CheckpointRef;
}
