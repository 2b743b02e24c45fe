// Texts of sizes, dates, parameter counts and quantizations shown by the local model manager.

export const gbText = (bytes: number) => `${(bytes / 1e9).toFixed(1)} GB`;
export const mbText = (bytes: number) => `${(bytes / 1e6).toFixed(0)} MB`;

/** Ollama's models: GB above 1e9 bytes, MB above 1e6, else "?". */
export function ollamaSizeText(bytes: number): string {
  if (bytes > 1e9) return gbText(bytes);
  return bytes > 1e6 ? mbText(bytes) : '?';
}

/** LM Studio and GPT4All models: no size when the server gives none. */
export function servedSizeText(bytes: number): string {
  if (bytes > 1e9) return gbText(bytes);
  return bytes > 0 ? mbText(bytes) : '';
}

/** Files on disk and the delete-all total. */
export function fileSizeText(bytes: number): string {
  return bytes > 1e9 ? gbText(bytes) : mbText(bytes);
}

/** "21 ene 2025" style (Spanish of Spain unless told); `unknown` when empty; the raw start when unreadable. */
export function dateText(value: string, unknown = 'Desconocida', locale = 'es-ES'): string {
  if (!value) return unknown;
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return value.slice(0, 10);
  return date.toLocaleDateString(locale, { day: '2-digit', month: 'short', year: 'numeric' });
}

/** A parameter count given as a number becomes "8.0B" or "350M"; a text is kept. */
export function paramCountText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value !== 'number' || !Number.isFinite(value)) return '';
  return value >= 1e9 ? `${(value / 1e9).toFixed(1)}B` : `${(value / 1e6).toFixed(0)}M`;
}

const QUANT = /q\d_[a-z0-9_]+|q\d|f16|f32|\d+bit/i;

/** The quantization written in a model file's name (q4_k_m → Q4_K_M), or "" when none. */
export function quantizationFromName(name: string): string {
  return name.match(QUANT)?.[0].toUpperCase() ?? '';
}

const stripped = (text: string) => text.toLowerCase().replace(/[^a-z0-9]/g, '');

/** The first scanned file whose name or path holds the listed id (its last part, or all of it). */
export function matchScannedFile<T extends { path: string; filename: string }>(id: string, files: T[]): T | undefined {
  const lower = id.toLowerCase();
  const last = stripped(lower.split('/').pop() ?? '');
  const whole = stripped(lower);
  const holds = (text: string) => (last !== '' && text.includes(last)) || (whole !== '' && text.includes(whole));
  return files.find((f) => holds(stripped(f.path)) || holds(stripped(f.filename)));
}
