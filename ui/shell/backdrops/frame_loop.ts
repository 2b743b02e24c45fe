// The backdrops' animation clock. It waits until the screen has painted once and the page is idle,
// so the card shows before any particle moves, and it only ticks while the window is shown and
// focused: a hidden or background window costs no frames.

type IdleWindow = Window & {
  requestIdleCallback?: (callback: () => void, options?: { timeout: number }) => number;
  cancelIdleCallback?: (handle: number) => void;
};

/** Longest wait for an idle moment before the animation starts anyway. */
export const START_IDLE_TIMEOUT_MS = 500;

/** Calls `draw` once per animation frame from shortly after the first paint; the result stops it for good. */
export function startFrameLoop(draw: () => void, win: IdleWindow = window): () => void {
  const doc = win.document;
  let started = false;
  let stopped = false;
  let focused = true;
  let frame = 0;
  const pending: Array<() => void> = [];

  const running = () => started && !stopped && focused && !doc.hidden;
  const tick = () => {
    frame = 0;
    if (!running()) return;
    draw();
    frame = win.requestAnimationFrame(tick);
  };
  const update = () => {
    if (running() && !frame) frame = win.requestAnimationFrame(tick);
    if (!running() && frame) {
      win.cancelAnimationFrame(frame);
      frame = 0;
    }
  };
  const onBlur = () => {
    focused = false;
    update();
  };
  const onFocus = () => {
    focused = true;
    update();
  };

  // After the next paint (a frame, then a task), then at the first idle moment.
  const first = win.requestAnimationFrame(() => {
    const timer = win.setTimeout(() => {
      const begin = () => {
        started = true;
        update();
      };
      if (win.requestIdleCallback) {
        const idle = win.requestIdleCallback(begin, { timeout: START_IDLE_TIMEOUT_MS });
        pending.push(() => win.cancelIdleCallback?.(idle));
      } else {
        begin();
      }
    }, 0);
    pending.push(() => win.clearTimeout(timer));
  });
  pending.push(() => win.cancelAnimationFrame(first));

  doc.addEventListener('visibilitychange', update);
  win.addEventListener('blur', onBlur);
  win.addEventListener('focus', onFocus);

  return () => {
    stopped = true;
    update();
    for (const cancel of pending) cancel();
    doc.removeEventListener('visibilitychange', update);
    win.removeEventListener('blur', onBlur);
    win.removeEventListener('focus', onFocus);
  };
}
