// Ranking the index's chunks against a request by cosine similarity, and the prompt section made
// of the best ones. The vectors sit in one Float32Array with their lengths precomputed, rebuilt
// only when the index changes, so a search is one pass over contiguous memory.
import type { IndexedChunk, SemanticIndex } from './index_file';

export const SEARCH_K = 4;
export const MIN_SCORE = 0.35;

export interface SearchHit {
  chunk: IndexedChunk;
  score: number;
}

export interface VectorTable {
  chunks: IndexedChunk[];
  dims: Int32Array;
  offsets: Int32Array;
  norms: Float64Array;
  values: Float32Array;
}

export function buildVectorTable(index: SemanticIndex): VectorTable {
  const chunks: IndexedChunk[] = [];
  let total = 0;
  for (const entry of Object.values(index.files))
    for (const chunk of entry.chunks)
      if (Array.isArray(chunk.vector) && chunk.vector.length > 0) {
        chunks.push(chunk);
        total += chunk.vector.length;
      }
  const dims = new Int32Array(chunks.length);
  const offsets = new Int32Array(chunks.length);
  const norms = new Float64Array(chunks.length);
  const values = new Float32Array(total);
  let at = 0;
  chunks.forEach((chunk, i) => {
    const vector = chunk.vector;
    let sum = 0;
    for (let d = 0; d < vector.length; d++) {
      const v = Number(vector[d]) || 0;
      values[at + d] = v;
      sum += v * v;
    }
    dims[i] = vector.length;
    offsets[i] = at;
    norms[i] = Math.sqrt(sum);
    at += vector.length;
  });
  return { chunks, dims, offsets, norms, values };
}

/** Cosine similarity of the query with every chunk; 0 where either length is 0. */
export function scoreAll(table: VectorTable, query: readonly number[]): Float64Array {
  const q = Float64Array.from(query, (v) => Number(v) || 0);
  let qNorm = 0;
  for (let d = 0; d < q.length; d++) qNorm += q[d] * q[d];
  qNorm = Math.sqrt(qNorm);
  const scores = new Float64Array(table.chunks.length);
  const { dims, offsets, norms, values } = table;
  for (let i = 0; i < scores.length; i++) {
    const n = Math.min(dims[i], q.length);
    const base = offsets[i];
    let dot = 0;
    for (let d = 0; d < n; d++) dot += values[base + d] * q[d];
    const lengths = norms[i] * qNorm;
    scores[i] = lengths === 0 ? 0 : dot / lengths;
  }
  return scores;
}

/** The k best chunks scoring above the threshold, best first. */
export function topHits(table: VectorTable, query: readonly number[], k = SEARCH_K): SearchHit[] {
  const scores = scoreAll(table, query);
  const best: number[] = [];
  for (let i = 0; i < scores.length; i++) {
    if (!(scores[i] > MIN_SCORE)) continue;
    if (best.length === k && scores[i] <= scores[best[k - 1]]) continue;
    let at = best.length;
    while (at > 0 && scores[best[at - 1]] < scores[i]) at--;
    best.splice(at, 0, i);
    if (best.length > k) best.pop();
  }
  return best.map((i) => ({ chunk: table.chunks[i], score: scores[i] }));
}

const FENCE = '```';

export function semanticSection(hits: readonly SearchHit[]): string {
  if (hits.length === 0) return '';
  const fragments = hits.map(
    ({ chunk, score }, i) =>
      `[Fragmento #${i + 1}] Archivo: ${chunk.filePath} (Líneas ${chunk.startLine}-${chunk.endLine}) (Relevancia: ${Math.round(score * 100)}%)\n` +
      `${FENCE}\n${chunk.content}\n${FENCE}`,
  );
  return `\n## CONTEXTO SEMÁNTICO DEL PROYECTO (Fragmentos relevantes encontrados):\n${fragments.join('\n\n')}\n`;
}
