import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ProviderRecord } from '../providers/types';
import { cleanSuggestion, createShadowpen, nextDelay, type CompletionContext } from './shadowpen';

const RECORD: ProviderRecord = { provider: 'ollama', name: 'Ollama', baseUrl: 'http://127.0.0.1:11434', model: 'qwen2.5-coder', apiKey: '' };

interface Call {
  prompt: string;
  sides: { prefix: string; suffix: string };
  signal: AbortSignal;
  answer(text: string, tookMs?: number): Promise<void>;
}

function setup(enabled = true) {
  let clock = 0;
  const calls: Call[] = [];
  const shown: (string | null)[] = [];
  const pen = createShadowpen({
    config: () => RECORD,
    enabled: () => enabled,
    onSuggestion: (text) => shown.push(text),
    onClear: () => shown.push(null),
    now: () => clock,
    complete: (_record, prompt, sides, signal) =>
      new Promise<string>((resolve, reject) => {
        const started = clock;
        signal.addEventListener('abort', () => reject(Object.assign(new Error('aborted'), { name: 'AbortError' })));
        calls.push({
          prompt,
          sides,
          signal,
          async answer(text, tookMs = 100) {
            clock = started + tookMs;
            resolve(text);
            await vi.advanceTimersByTimeAsync(0);
          },
        });
      }),
  });
  const type = async (context: CompletionContext, wait = true) => {
    pen.requestCompletion(context);
    if (wait) await vi.advanceTimersByTimeAsync(400);
  };
  const suggestions = () => shown.filter((s): s is string => s !== null);
  return { pen, calls, shown, suggestions, type };
}

const at = (line: string, before = 'function main() {'): CompletionContext => ({ before, after: '}', line });

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

it.each([
  [1000, 350],
  [50, 80],
  [300, 180],
])('a request of %i ms sets the next delay to %i ms', (took, delay) => {
  expect(nextDelay(took)).toBe(delay);
});

it.each([
  ['```js\nconst x = 1;\n```', 'const x = 1;'],
  ['  return a + b;  \n', '  return a + b;'],
  ['\n\n total;', ' total;'],
  ['foo()<|file_separator|>other file', 'foo()'],
  ['```', ''],
])('cleans %j to %j', (answer, expected) => {
  expect(cleanSuggestion(answer)).toBe(expected);
});

describe('requests', () => {
  it('sends only the last of quick requests, with the prompt and both sides of the cursor', async () => {
    const { calls, type } = setup();
    for (const line of ['  co', '  con', '  cons', '  const', '  const ']) await type(at(line), false);
    await vi.advanceTimersByTimeAsync(199);
    expect(calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(1);
    expect(calls[0].prompt).toBe('<|fim_prefix|>function main() {\n  const <|fim_suffix|>}<|fim_middle|>');
    await type({ before: 'a', after: 'c', line: 'xy = 1', column: 2 });
    expect(calls[1].sides).toEqual({ prefix: 'a\nxy', suffix: ' = 1\nc' });
  });

  it('aborts the request in flight when a newer one goes out, and shows only the newer answer', async () => {
    const { calls, suggestions, type } = setup();
    await type(at('  let a'));
    await type(at('  let ab'));
    expect(calls[0].signal.aborted).toBe(true);
    await calls[1].answer('c = 1;');
    expect(suggestions()).toEqual(['c = 1;']);
  });

  it.each([
    ['the first line (nothing above)', at('  const', ''), true],
    ['Shadowpen off', at('  const'), false],
  ])('no request on %s', async (_case, context, enabled) => {
    const { calls, type } = setup(enabled);
    await type(context);
    expect(calls).toHaveLength(0);
  });

  it('adapts the delay to the last request', async () => {
    const { pen, calls, type } = setup();
    await type(at('  let a'));
    await calls[0].answer('= 1', 1000);
    expect(pen.delay).toBe(350);
  });
});

describe('typing what was predicted', () => {
  it('shows the rest at once without a request; another character asks again and drops the old one', async () => {
    const { calls, shown, type } = setup();
    await type(at('  ret'));
    await calls[0].answer('urn total;');
    await type(at('  retu'), false);
    expect(shown.at(-1)).toBe('rn total;');
    await vi.advanceTimersByTimeAsync(400);
    expect(calls).toHaveLength(1);

    await type(at('  retux'));
    expect(shown.at(-1)).toBeNull();
    expect(calls).toHaveLength(2);
  });

  it('typing all of it clears the suggestion', async () => {
    const { calls, shown, type } = setup();
    await type(at('  a'));
    await calls[0].answer('b');
    await type(at('  ab'));
    expect(shown.at(-1)).toBeNull();
    expect(calls).toHaveLength(1);
  });
});

describe('answers that come too late', () => {
  it('an answer the text has moved away from is dropped', async () => {
    const { calls, suggestions, type } = setup();
    await type(at('  const total'));
    await type(at('  const totalX'), false); // typed while the model answers; its own request waits
    await calls[0].answer(' = 0;');
    expect(suggestions()).toEqual([]);
  });

  it('an answer the user has started typing shows what is left of it', async () => {
    const { calls, suggestions, type } = setup();
    await type(at('  const total'));
    await type(at('  const total '), false);
    await calls[0].answer(' = 0;');
    expect(suggestions()).toEqual(['= 0;']);
  });

  it('after the cursor moved, the answer in flight is never shown', async () => {
    const { pen, calls, suggestions, type } = setup();
    await type(at('  let a'));
    pen.cancelCompletion();
    expect(calls[0].signal.aborted).toBe(true);
    await calls[0].answer('= 1');
    expect(suggestions()).toEqual([]);
  });
});
