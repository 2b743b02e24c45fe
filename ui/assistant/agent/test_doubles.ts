// Fakes for the agent's dependencies: a scripted model, a project on a pretend disk, a chat that
// records what it shows, and approvals that answer as told.
import { vi } from 'vitest';
import type { FileNode } from '../../lib/types';
import type { ChatMessage } from '../chat/message';
import type { ToolCall, TurnResult, WireMessage } from '../providers/types';
import type { AgentDeps, AgentRequest, ProjectFacts, SwarmExecuteBody, TurnFunction } from './types';

export const PROJECT = '/home/ana/shop';

/** One scripted model turn: answer text in pieces, reasoning, tool calls. */
export interface ScriptedTurn {
  text?: string[];
  thinking?: string[];
  calls?: ToolCall[];
}

export function call(name: string, args: Record<string, unknown> | string, id: string | null = `id_${name}`): ToolCall {
  const toolCall = { type: 'function', function: { name, arguments: typeof args === 'string' ? args : JSON.stringify(args) } } as ToolCall;
  return id === null ? toolCall : { ...toolCall, id };
}

/** A call in Ollama's form: arguments as an object and no id. */
export function ollamaCall(name: string, args: Record<string, unknown>): ToolCall {
  return { type: 'function', function: { name, arguments: args } } as Omit<ToolCall, 'id'> as ToolCall;
}

export interface FakeOptions {
  files?: Record<string, string>;
  tree?: FileNode[];
  search?: unknown;
  shellOutput?: string;
  approveCommands?: boolean;
  approveOutside?: boolean;
  swarmReply?: () => Promise<Response>;
  /** The model: the answer for the n-th turn (0-based), given the conversation so far. */
  model: (turn: number, conversation: WireMessage[]) => ScriptedTurn;
}

export function fakeAgent(options: FakeOptions) {
  const files = new Map(Object.entries(options.files ?? {}));
  const chat: ChatMessage[] = [];
  const flags: string[] = [];
  const conversations: WireMessage[][] = [];
  const turnCalls: Parameters<TurnFunction>[] = [];

  const turn: TurnFunction = async (...args) => {
    const [, messages, , , onPiece] = args;
    turnCalls.push(args);
    conversations.push(structuredClone(messages));
    const scripted = options.model(turnCalls.length - 1, messages);
    const result: TurnResult = { content: '', thinking: '', tool_calls: scripted.calls ?? [] };
    for (const piece of scripted.thinking ?? []) {
      result.thinking += piece;
      onPiece(piece, true);
    }
    for (const piece of scripted.text ?? []) {
      result.content += piece;
      onPiece(piece, false);
    }
    return result;
  };

  const deps = {
    native: {
      readFileContent: vi.fn(async (path: string) => {
        const text = files.get(path);
        if (text === undefined) throw `Error leyendo ${path}: No such file or directory`;
        return text;
      }),
      saveFileContent: vi.fn(async (path: string, content: string) => {
        files.set(path, content);
        return null;
      }),
      getDirectoryTree: vi.fn(async () => options.tree ?? []),
      searchInProject: vi.fn(async () => options.search ?? { files: [] }),
      runShellCommand: vi.fn(async () => options.shellOutput ?? ''),
    },
    workspace: {
      openProject: vi.fn(async () => {}),
      openFile: vi.fn(async () => {}),
      proposeReview: vi.fn(async () => {}),
    },
    chat: {
      post: vi.fn((message: ChatMessage) => chat.push(message) - 1),
      update: vi.fn((id: number, message: ChatMessage) => {
        chat[id] = message;
      }),
      setThinking: (on: boolean) => flags.push(`thinking:${on}`),
      setRunning: (on: boolean) => flags.push(`running:${on}`),
    },
    turn,
    swarmExecute: vi.fn(async (_body: SwarmExecuteBody) => (options.swarmReply ? options.swarmReply() : new Response(''))),
    approve: vi.fn(async () => options.approveCommands ?? false),
    approveOutside: vi.fn(async () => options.approveOutside ?? false),
    sleep: vi.fn(async (_ms: number) => {}),
    newCallId: () => 'call_tag1',
  } satisfies AgentDeps;

  return { deps, chat, flags, files, conversations, turnCalls };
}

export function request(overrides: Partial<AgentRequest> = {}): AgentRequest {
  return {
    text: 'Añade validación al formulario',
    images: [],
    intent: 'code',
    config: { provider: 'ollama', name: 'Ollama (Local)', baseUrl: 'http://127.0.0.1:11434', model: 'qwen2.5-coder', apiKey: '' },
    isContinuousMode: false,
    loopContext: '',
    semanticContext: '',
    memory: '',
    history: [],
    catalogueTools: [],
    ...overrides,
  };
}

export function project(overrides: Partial<ProjectFacts> = {}): ProjectFacts {
  return { path: PROJECT, index: { total_files: 3, languages: ['ts: 3 archivos'], symbols: [] }, topLevelNames: ['src', 'package.json'], ...overrides };
}

/** A streamed body delivered in the given pieces, one network read each. */
export function streamedBody(pieces: string[]): ReadableStream<Uint8Array> {
  const encoder = new TextEncoder();
  return new ReadableStream({
    start(controller) {
      for (const piece of pieces) controller.enqueue(encoder.encode(piece));
      controller.close();
    },
  });
}
