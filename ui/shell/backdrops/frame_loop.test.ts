import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { START_IDLE_TIMEOUT_MS, startFrameLoop } from './frame_loop';

let hidden = false;
const setHidden = (value: boolean) => {
  hidden = value;
  document.dispatchEvent(new Event('visibilitychange'));
};

beforeEach(() => {
  hidden = false;
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
  vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'setTimeout', 'clearTimeout'] });
});

afterEach(() => {
  vi.useRealTimers();
  Reflect.deleteProperty(document, 'hidden');
  Reflect.deleteProperty(window, 'requestIdleCallback');
});

// Fake animation frames come every 16 ms.
const frames = (n: number) => vi.advanceTimersByTime(16 * n);

describe('backdrop frame loop', () => {
  it('draws nothing in the frame that paints the screen first, then once per frame', () => {
    const draw = vi.fn();
    const stop = startFrameLoop(draw);
    frames(1);
    expect(draw).not.toHaveBeenCalled();
    frames(10);
    expect(draw.mock.calls.length).toBeGreaterThanOrEqual(8);
    expect(draw.mock.calls.length).toBeLessThanOrEqual(10);
    stop();
  });

  it('waits for an idle moment where the page offers one, at most half a second', () => {
    let idle: (() => void) | undefined;
    const requestIdleCallback = vi.fn((callback: () => void) => {
      idle = callback;
      return 7;
    });
    Object.assign(window, { requestIdleCallback, cancelIdleCallback: vi.fn() });
    const draw = vi.fn();
    const stop = startFrameLoop(draw);
    frames(20);
    expect(draw).not.toHaveBeenCalled();
    expect(requestIdleCallback).toHaveBeenCalledWith(expect.any(Function), { timeout: START_IDLE_TIMEOUT_MS });
    idle!();
    frames(5);
    expect(draw).toHaveBeenCalled();
    stop();
  });

  it.each([
    ['hidden', () => setHidden(true), () => setHidden(false)],
    ['unfocused', () => window.dispatchEvent(new Event('blur')), () => window.dispatchEvent(new Event('focus'))],
  ])('stands still while the window is %s and moves again after', (_state, pause, resume) => {
    const draw = vi.fn();
    const stop = startFrameLoop(draw);
    frames(5);
    const before = draw.mock.calls.length;
    expect(before).toBeGreaterThan(0);
    pause();
    frames(30);
    expect(draw).toHaveBeenCalledTimes(before);
    resume();
    frames(5);
    expect(draw.mock.calls.length).toBeGreaterThan(before);
    stop();
  });

  it('does not start in a window that is already hidden until it is shown', () => {
    hidden = true;
    const draw = vi.fn();
    const stop = startFrameLoop(draw);
    frames(30);
    expect(draw).not.toHaveBeenCalled();
    setHidden(false);
    frames(3);
    expect(draw).toHaveBeenCalled();
    stop();
  });

  it.each([
    ['before it started', 0],
    ['while it runs', 5],
  ])('stopped %s, it never draws again, even when the window comes back', (_when, before) => {
    const draw = vi.fn();
    const stop = startFrameLoop(draw);
    frames(before);
    const count = draw.mock.calls.length;
    stop();
    window.dispatchEvent(new Event('focus'));
    setHidden(false);
    frames(30);
    expect(draw).toHaveBeenCalledTimes(count);
    expect(vi.getTimerCount()).toBe(0);
  });
});
