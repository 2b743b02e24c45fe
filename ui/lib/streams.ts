// Readers for streamed HTTP answers. Bytes are decoded as UTF-8 with a streaming decoder and
// lines are put back together across reads, so a character or a line cut between two network
// reads is never lost. Lines or payloads that do not parse are skipped, never fatal.

export type ByteStream = ReadableStream<Uint8Array>;

/** Decoded text of the body, piece by piece as it arrives (characters are never split). */
export async function* readText(body: ByteStream): AsyncGenerator<string> {
  const decoder = new TextDecoder('utf-8');
  const reader = body.getReader();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      const text = decoder.decode(value, { stream: true });
      if (text) yield text;
    }
    const rest = decoder.decode();
    if (rest) yield rest;
  } finally {
    reader.releaseLock();
  }
}

/** Whole lines, without their line break (a trailing carriage return is dropped too). */
export async function* readLines(body: ByteStream): AsyncGenerator<string> {
  let pending = '';
  for await (const text of readText(body)) {
    pending += text;
    let at = pending.indexOf('\n');
    while (at >= 0) {
      yield stripCarriageReturn(pending.slice(0, at));
      pending = pending.slice(at + 1);
      at = pending.indexOf('\n');
    }
  }
  if (pending) yield stripCarriageReturn(pending);
}

function stripCarriageReturn(line: string): string {
  return line.endsWith('\r') ? line.slice(0, -1) : line;
}

/** Newline-delimited JSON: one value per line; empty lines and lines that fail to parse are skipped. */
export async function* readNdjson<T = unknown>(body: ByteStream): AsyncGenerator<T> {
  for await (const line of readLines(body)) {
    const trimmed = line.trim();
    if (!trimmed) continue;
    try {
      yield JSON.parse(trimmed) as T;
    } catch {
      // a broken line is skipped
    }
  }
}

export const DONE_MARKER = '[DONE]';

/**
 * Payloads of "data: " lines, prefix cut and trimmed; other lines are ignored. With `stopAtDone`
 * the payload "[DONE]" ends the stream.
 */
export async function* readDataPayloads(body: ByteStream, stopAtDone = true): AsyncGenerator<string> {
  for await (const line of readLines(body)) {
    if (!line.startsWith('data: ')) continue;
    const payload = line.slice('data: '.length).trim();
    if (stopAtDone && payload === DONE_MARKER) return;
    yield payload;
  }
}

/** JSON payloads of "data: " lines; payloads that fail to parse are skipped. */
export async function* readDataJson<T = unknown>(body: ByteStream, stopAtDone = true): AsyncGenerator<T> {
  for await (const payload of readDataPayloads(body, stopAtDone)) {
    try {
      yield JSON.parse(payload) as T;
    } catch {
      // a broken payload is skipped
    }
  }
}

/**
 * Finds, in a JSON text that arrives in pieces, every string that is the value of a member with
 * the given name, at any depth and whatever surrounds the JSON (event-stream prefixes, array
 * separators). Each value is decoded with every JSON escape.
 */
export class MemberStringScanner {
  private inString = false;
  private escaped = false;
  private raw = '';
  private lastString: string | null = null;
  private expectingValue = false;
  private capturing = false;

  constructor(private readonly member: string) {}

  /** Feeds the next piece of text; returns the member values completed by it, in order. */
  push(text: string): string[] {
    const found: string[] = [];
    for (let i = 0; i < text.length; i++) {
      const ch = text[i];
      if (this.inString) {
        if (this.escaped) {
          this.escaped = false;
          this.raw += ch;
        } else if (ch === '\\') {
          this.escaped = true;
          this.raw += ch;
        } else if (ch === '"') {
          this.inString = false;
          const decoded = decodeJsonString(this.raw);
          if (this.capturing) {
            if (decoded !== null) found.push(decoded);
            this.capturing = false;
            this.lastString = null;
          } else {
            this.lastString = decoded;
          }
        } else {
          this.raw += ch;
        }
        continue;
      }
      if (ch === ' ' || ch === '\n' || ch === '\r' || ch === '\t') continue;
      if (ch === '"') {
        this.inString = true;
        this.raw = '';
        this.capturing = this.expectingValue;
        this.expectingValue = false;
        continue;
      }
      this.expectingValue = ch === ':' && this.lastString === this.member;
      this.lastString = null;
    }
    return found;
  }
}

function decodeJsonString(raw: string): string | null {
  try {
    return JSON.parse(`"${raw}"`) as string;
  } catch {
    return null;
  }
}

/** Every "text" member value of a streamed JSON answer, in order (the shape Gemini streams). */
export async function* readTextMembers(body: ByteStream, member = 'text'): AsyncGenerator<string> {
  const scanner = new MemberStringScanner(member);
  for await (const text of readText(body)) {
    for (const value of scanner.push(text)) yield value;
  }
}
