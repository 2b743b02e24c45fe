// Shadowpen on the workspace side: which model completes, when it is on, and the editor's ghost.
import type { EditorHandle } from '../../workspace/editor/editor_api';
import { providerEndpoints } from '../providers/endpoints';
import { chatModels } from '../providers/model_filters';
import type { ProviderRecord, ProviderStatus } from '../providers/types';
import { createShadowpen, type Shadowpen } from './shadowpen';

const COMPLETION_MODEL_MARKS = ['codestral', 'qwen', 'llama', 'deepseek', 'mistral'];

export function preferredCompletionModel(models: readonly string[]): string | undefined {
  return models.find((m) => COMPLETION_MODEL_MARKS.some((mark) => m.toLowerCase().includes(mark))) ?? models[0];
}

/**
 * The configuration that completes. On Ollama: the active one, with a listed model put in when the
 * active model is not listed. On any other provider the completions stay on the local Ollama server
 * when it serves chat models (private and free), else they go to the active configuration: a model
 * listed by another provider is never asked of the local server, which does not have it.
 */
export function completionConfig(active: ProviderRecord, listed: readonly string[], local: { status: string; models: readonly string[] }): ProviderRecord {
  if (active.provider === 'ollama') {
    const pick = preferredCompletionModel(listed);
    return pick && !listed.includes(active.model) ? { ...active, model: pick } : active;
  }
  const localPick = local.status === 'online' ? preferredCompletionModel(chatModels([...local.models])) : undefined;
  if (localPick) return { provider: 'ollama', name: 'Ollama (Local)', baseUrl: providerEndpoints().ollama, model: localPick, apiKey: '' };
  return active;
}

export interface InlineCompletionDeps {
  editor(): EditorHandle | null;
  active(): ProviderRecord;
  /** Models listed by the connection check, and its status: Shadowpen is on exactly while "online". */
  listed(): readonly string[];
  status(): ProviderStatus;
  localOllama(): { status: string; models: readonly string[] };
  /** For tests and benches: the model call. */
  complete?: Parameters<typeof createShadowpen>[0]['complete'];
}

export interface InlineCompletion {
  onContentChange(before: string, after: string, line: string, column: number): void;
  onCaretMoved(): void;
  /** Leaving the workspace: the request in flight is aborted. */
  dispose(): void;
  readonly engine: Shadowpen;
}

export function createInlineCompletion(deps: InlineCompletionDeps): InlineCompletion {
  const engine = createShadowpen({
    config: () => completionConfig(deps.active(), deps.listed(), deps.localOllama()),
    enabled: () => deps.status() === 'online',
    onSuggestion: (text) => deps.editor()?.setSuggestion(text),
    onClear: () => deps.editor()?.clearSuggestion(),
    complete: deps.complete,
  });
  return {
    engine,
    onContentChange(before, after, line, column) {
      if (line.trim().length < 2) {
        engine.cancelCompletion();
        deps.editor()?.clearSuggestion();
        return;
      }
      engine.requestCompletion({ before, after, line, column });
    },
    onCaretMoved: () => engine.cancelCompletion(),
    dispose: () => engine.cancelCompletion(),
  };
}
