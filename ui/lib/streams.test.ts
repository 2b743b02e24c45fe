import { describe, expect, it } from 'vitest';
import { MemberStringScanner, readDataJson, readLines, readNdjson, readTextMembers, type ByteStream } from './streams';

const encoder = new TextEncoder();

function streamOf(chunks: Uint8Array[]): ByteStream {
  return new ReadableStream<Uint8Array>({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(chunk);
      controller.close();
    },
  });
}

/** The bytes of `text` cut into two reads at byte `at`. */
function cutAt(text: string, at: number): ByteStream {
  const bytes = encoder.encode(text);
  return streamOf([bytes.slice(0, at), bytes.slice(at)]);
}

function oneBytePerRead(text: string): ByteStream {
  return streamOf([...encoder.encode(text)].map((b) => Uint8Array.of(b)));
}

async function collect<T>(items: AsyncIterable<T>): Promise<T[]> {
  const out: T[] = [];
  for await (const item of items) out.push(item);
  return out;
}

describe('readLines', () => {
  // Two-, three- and four-byte characters on both sides of a line break.
  const text = 'añ€😀\r\nsegunda ß\n\núltima sin salto 🦙';
  const expected = ['añ€😀', 'segunda ß', '', 'última sin salto 🦙'];

  it('gives the same lines wherever the bytes are cut', async () => {
    const length = encoder.encode(text).length;
    for (let at = 0; at <= length; at++) {
      expect(await collect(readLines(cutAt(text, at)))).toEqual(expected);
    }
  });

  it('gives the same lines when every byte is its own read', async () => {
    expect(await collect(readLines(oneBytePerRead(text)))).toEqual(expected);
  });
});

describe('readNdjson', () => {
  it('skips empty and broken lines and keeps a last line without a break', async () => {
    const body = '{"a":1}\n\n{"a":\n  \n{"a":"ñ"}\nnot json\n{"a":3}';
    expect(await collect(readNdjson(oneBytePerRead(body)))).toEqual([{ a: 1 }, { a: 'ñ' }, { a: 3 }]);
  });
});

describe('readDataJson', () => {
  it('reads only "data: " lines, skips broken payloads and stops at [DONE]', async () => {
    const body = [
      ': keep-alive',
      'event: message',
      'data: {"n":1}',
      '',
      'data:{"no":"space"}',
      'data: {broken',
      'data:   {"n":2}   \r',
      'data: [DONE]',
      'data: {"n":3}',
    ].join('\n');
    expect(await collect(readDataJson(oneBytePerRead(body)))).toEqual([{ n: 1 }, { n: 2 }]);
  });
});

describe('MemberStringScanner', () => {
  // Gemini's array form, pretty-printed, with every kind of JSON escape in the text.
  const reply = [
    '[{\n  "candidates": [{"content": {"parts": [{"text": "di \\"hola\\" \\\\ ok\\n\\tfin"}], "role": "model"}}]\n}',
    '\n,\r\n{"candidates": [{"content": {"parts": [{"text": "caf\\u00e9 \\ud83d\\ude00 \\/ ñ"}]}}], "kind": "text"}',
    '\n,\r\n{"text": 5, "other": {"text" : "x"}, "note": "\\"text\\": \\"no\\""}\n]',
  ].join('');
  const expected = ['di "hola" \\ ok\n\tfin', 'café 😀 / ñ', 'x'];

  it('decodes every value of a "text" member and nothing else', () => {
    expect(new MemberStringScanner('text').push(reply)).toEqual(expected);
  });

  it('finds the same values wherever the text is cut', () => {
    for (let at = 0; at <= reply.length; at++) {
      const scanner = new MemberStringScanner('text');
      expect([...scanner.push(reply.slice(0, at)), ...scanner.push(reply.slice(at))]).toEqual(expected);
    }
  });

  it('reads an event stream byte by byte', async () => {
    const sse = 'data: {"candidates":[{"content":{"parts":[{"text":"Hola, "}]}}]}\r\n\r\ndata: {"candidates":[{"content":{"parts":[{"text":"¿qué tal? 🦙"}]}}]}\r\n\r\n';
    expect(await collect(readTextMembers(oneBytePerRead(sse)))).toEqual(['Hola, ', '¿qué tal? 🦙']);
  });
});
