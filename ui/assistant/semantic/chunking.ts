// Files are cut into windows of 30 lines that start every 22 lines (8 lines of overlap), so a
// fragment found by search carries a little of what surrounds it.
export const CHUNK_LINES = 30;
export const CHUNK_STEP = 22;

export interface TextChunk {
  filePath: string;
  content: string;
  startLine: number;
  endLine: number;
}

export function chunkFile(content: string, filePath: string): TextChunk[] {
  const lines = content.split('\n');
  const chunks: TextChunk[] = [];
  for (let start = 0; ; start += CHUNK_STEP) {
    const slice = lines.slice(start, start + CHUNK_LINES);
    if (slice.length === 0) break;
    const text = slice.join('\n');
    if (text.trim() !== '') chunks.push({ filePath, content: text, startLine: start + 1, endLine: start + slice.length });
    if (start + CHUNK_LINES >= lines.length) break;
  }
  return chunks;
}
