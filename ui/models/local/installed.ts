// Building the list of installed models from what the engines answer and the files on disk.
import type { LocalModelEntry } from '../../lib/types';
import { matchScannedFile, ollamaSizeText, paramCountText, quantizationFromName, servedSizeText, fileSizeText } from './format';
import type { PullProgress } from './catalogue';

export type ModelSource = 'ollama' | 'lmstudio' | 'gpt4all' | 'gguf';

export interface InstalledModel {
  name: string;
  source: ModelSource;
  size: string;
  sizeBytes: number;
  modifiedAt: string;
  family: string;
  paramCount: string;
  quantization: string;
  digest: string;
  contextLength: number;
  path: string;
}

const blank = (name: string, source: ModelSource): InstalledModel => ({
  name, source, size: '', sizeBytes: 0, modifiedAt: '', family: '', paramCount: '', quantization: '', digest: '', contextLength: 0, path: '',
});

const str = (v: unknown) => (typeof v === 'string' ? v : '');
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const obj = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' ? (v as Record<string, unknown>) : {});

/** One entry of Ollama's tags listing with the details of its /api/show answer (null when none). */
export function ollamaModel(tag: unknown, show: Record<string, unknown> | null): InstalledModel | null {
  const t = obj(tag);
  const name = str(t.name);
  if (!name) return null;
  const details = obj(show?.details);
  const info = obj(show?.model_info ?? show?.modelinfo);
  const sizeBytes = num(t.size);
  const numCtx = /num_ctx\s+(\d+)/.exec(str(show?.parameters))?.[1];
  return {
    ...blank(name, 'ollama'),
    size: ollamaSizeText(sizeBytes),
    sizeBytes,
    modifiedAt: str(t.modified_at) || str(t.modified),
    family: str(details.family) || str(info['general.architecture']) || (name.split(':')[0].split('/').pop() ?? name),
    paramCount: str(details.parameter_size) || paramCountText(info['general.parameter_count']),
    quantization: str(details.quantization_level),
    digest: str(t.digest).slice(0, 12),
    contextLength: num(info['llama.context_length']) || num(info['mamba.context_length']) || Number(numCtx ?? 0),
  };
}

/**
 * The models of an OpenAI-compatible engine, each matched to a scanned file; matched files are
 * taken out of `files` so they are not listed again among the files on disk.
 */
export function servedModels(entries: unknown[], source: 'lmstudio' | 'gpt4all', files: LocalModelEntry[]): InstalledModel[] {
  const out: InstalledModel[] = [];
  for (const value of entries) {
    const e = obj(value);
    const id = str(e.id);
    if (!id) continue;
    const file = matchScannedFile(id, files);
    if (file) files.splice(files.indexOf(file), 1);
    const sizeBytes = num(e.size) || file?.size_bytes || 0;
    const created = num(e.created);
    out.push({
      ...blank(id, source),
      size: servedSizeText(sizeBytes),
      sizeBytes,
      quantization: str(e.quantization) || str(e.type) || quantizationFromName(file?.filename ?? id),
      modifiedAt: created ? new Date(created * 1000).toISOString() : '',
      path: file?.path ?? '',
    });
  }
  return out;
}

export function fileModel(file: LocalModelEntry): InstalledModel {
  return {
    ...blank(file.filename, 'gguf'),
    size: fileSizeText(file.size_bytes),
    sizeBytes: file.size_bytes,
    quantization: quantizationFromName(file.filename),
    path: file.path,
  };
}

/** Every installed Ollama model counts as downloaded, under its full name and its base name. */
export function completedProgress(models: InstalledModel[]): Record<string, PullProgress> {
  const out: Record<string, PullProgress> = {};
  for (const m of models) {
    if (m.source !== 'ollama') continue;
    out[m.name] = { status: 'Completado ✅', percent: 100 };
    out[m.name.split(':')[0]] = { status: 'Completado ✅', percent: 100 };
  }
  return out;
}

/** The active record chooses which engines a quiet refresh asks. */
export interface EngineChoice {
  ollama: boolean;
  lmstudio: boolean;
  gpt4all: boolean;
}

export function enginesToAsk(all: boolean, active: { provider: string; name: string; baseUrl: string }): EngineChoice {
  if (all) return { ollama: true, lmstudio: true, gpt4all: true };
  return {
    ollama: active.provider === 'ollama' || active.baseUrl.includes('11434'),
    lmstudio: active.name.includes('LM Studio') || active.baseUrl.includes('1234'),
    gpt4all: active.name.includes('GPT4All') || active.baseUrl.includes('4891'),
  };
}

/** Whether the screen looks for engines at start (a local record is active). */
export const startsWithRefresh = (active: { provider: string; baseUrl: string }) =>
  active.provider === 'ollama' || active.baseUrl.includes('localhost') || active.baseUrl.includes('127.0.0.1');
