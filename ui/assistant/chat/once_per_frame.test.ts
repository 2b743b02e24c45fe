import { afterEach, describe, expect, it, vi } from 'vitest';
import { createStore } from '../providers/store';
import { oncePerFrame } from './once_per_frame';

function fakeFrames() {
  const waiting = new Map<number, FrameRequestCallback>();
  let next = 1;
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
    waiting.set(next, callback);
    return next++;
  });
  vi.stubGlobal('cancelAnimationFrame', (id: number) => waiting.delete(id));
  return {
    pending: () => waiting.size,
    draw() {
      const callbacks = [...waiting.values()];
      waiting.clear();
      for (const callback of callbacks) callback(0);
    },
  };
}

afterEach(() => vi.unstubAllGlobals());

describe('changes told once per frame', () => {
  it('many changes within a frame are told once, after which the store holds the last', () => {
    const frames = fakeFrames();
    const store = createStore({ text: '' });
    const seen: string[] = [];
    oncePerFrame(store.subscribe)(() => seen.push(store.get().text));
    for (const piece of ['a', 'b', 'c']) store.set({ text: store.get().text + piece });
    expect(seen).toEqual([]);
    expect(store.get().text).toBe('abc');
    frames.draw();
    store.set({ text: 'abcd' });
    frames.draw();
    frames.draw();
    expect(seen).toEqual(['abc', 'abcd']);
  });

  it('nothing is told after unsubscribing, not even a change already waiting for its frame', () => {
    const frames = fakeFrames();
    const store = createStore({ n: 0 });
    const told = vi.fn();
    const unsubscribe = oncePerFrame(store.subscribe)(told);
    store.set({ n: 1 });
    unsubscribe();
    expect(frames.pending()).toBe(0);
    store.set({ n: 2 });
    frames.draw();
    expect(told).not.toHaveBeenCalled();
  });
});
