import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { createHoverExplainer, hoverPrompt, type HoverTip } from './hover_explainer';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function setup(answer: (word: string, signal: AbortSignal) => Promise<string> = async (w) => `  ${w} explicado  `) {
  const tips: (HoverTip | null)[] = [];
  const asked: { word: string; signal: AbortSignal }[] = [];
  const hover = createHoverExplainer({
    ask: (word, signal) => (asked.push({ word, signal }), answer(word, signal)),
    onChange: (tip) => tips.push(tip),
  });
  return { hover, tips, asked };
}

it('asks after 900 ms of rest on a word, beside the pointer, and shows the trimmed answer', async () => {
  const { hover, tips, asked } = setup();
  hover.onHoverWord('useMemo', 100, 200);
  await vi.advanceTimersByTimeAsync(899);
  expect(asked).toHaveLength(0);
  await vi.advanceTimersByTimeAsync(1);
  expect(tips).toEqual([
    { word: 'useMemo', x: 110, y: 215, text: 'Analizando...' },
    { word: 'useMemo', x: 110, y: 215, text: 'useMemo explicado' },
  ]);
  expect(hoverPrompt('useMemo')).toBe(
    'Explica en 1-2 oraciones concisas y técnicas qué hace "useMemo" en el contexto de programación. Responde en español. Solo el concepto, sin introducción.',
  );
});

it('leaving the word before 900 ms asks nothing and shows nothing', async () => {
  const { hover, tips, asked } = setup();
  hover.onHoverWord('useMemo', 100, 200);
  await vi.advanceTimersByTimeAsync(500);
  hover.onHoverWord('', 100, 200);
  await vi.advanceTimersByTimeAsync(2000);
  expect(asked).toHaveLength(0);
  expect(tips).toEqual([]);
});

it('a newer word aborts the older question, whose late answer is never shown', async () => {
  let release: (text: string) => void = () => {};
  const { hover, tips, asked } = setup((word) => (word === 'first' ? new Promise((r) => (release = r)) : Promise.resolve('segunda')));
  hover.onHoverWord('first', 0, 0);
  await vi.advanceTimersByTimeAsync(900);
  hover.onHoverWord('second', 0, 0);
  await vi.advanceTimersByTimeAsync(900);
  expect(asked[0].signal.aborted).toBe(true);
  release('primera');
  await vi.advanceTimersByTimeAsync(0);
  expect(tips.at(-1)).toMatchObject({ word: 'second', text: 'segunda' });
  expect(tips.some((t) => t?.text === 'primera')).toBe(false);
});

it('a failed question hides the tip', async () => {
  const { hover, tips } = setup(() => Promise.reject(new Error('HTTP error 500')));
  hover.onHoverWord('useMemo', 0, 0);
  await vi.advanceTimersByTimeAsync(900);
  expect(tips.at(-1)).toBeNull();
});
