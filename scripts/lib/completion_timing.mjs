// Timing of inline completion seen from outside the product: the debounce timer's callback, the
// request's resource timing entry, the ghost suggestion's arrival in the DOM and the frame that
// paints it. Installed in the page with `page.evaluate(installCompletionProbes)`.

/** Runs in the page. Records into `window.__completionProbes` until its `stop()`. */
export function installCompletionProbes() {
  // Shadowpen's debounce delays lie between 80 and 350 ms; only those timers are watched.
  const DEBOUNCE_MIN = 80;
  const DEBOUNCE_MAX = 350;
  const nativeSetTimeout = window.setTimeout;
  const timerStarts = [];
  window.setTimeout = function (fn, ms, ...rest) {
    if (typeof fn !== 'function' || !(ms >= DEBOUNCE_MIN && ms <= DEBOUNCE_MAX)) return nativeSetTimeout.call(this, fn, ms, ...rest);
    return nativeSetTimeout.call(this, function (...args) {
      timerStarts.push(performance.now());
      return fn.apply(this, args);
    }, ms, ...rest);
  };
  performance.setResourceTimingBufferSize(100_000);
  performance.clearResourceTimings();

  // Each ghost: when it entered the DOM, when the next frame began, and when that frame was done.
  const ghosts = [];
  let waiting = null;
  const isGhost = (node) => node.nodeType === 1 && (node.matches('.cm-ghost-suggestion') || node.querySelector('.cm-ghost-suggestion'));
  const observer = new MutationObserver((records) => {
    if (!records.some((r) => [...r.addedNodes].some(isGhost))) return;
    const inDom = performance.now();
    requestAnimationFrame(() => {
      const frame = performance.now();
      nativeSetTimeout(() => {
        ghosts.push({ inDom, frame, painted: performance.now() });
        if (waiting && ghosts.length >= waiting.count) waiting.resolve();
      }, 0);
    });
  });
  observer.observe(document.querySelector('.cm-content'), { childList: true, subtree: true });

  window.__completionProbes = {
    /** Resolves once `count` ghosts have been painted since the start. */
    ghostsPainted: (count) => new Promise((resolve) => (ghosts.length >= count ? resolve() : (waiting = { count, resolve }))),
    stop() {
      observer.disconnect();
      window.setTimeout = nativeSetTimeout;
      const requests = performance
        .getEntriesByType('resource')
        .filter((e) => e.name.endsWith('/api/generate'))
        .map((e) => ({ start: e.startTime, end: e.responseEnd }));
      return { timerStarts, ghosts, requests };
    },
  };
}

/**
 * Per request: debounce fired → request issued (the fetch is issued inside the timer's callback, so
 * the newest watched timer start before it is the debounce), and answer arrived → ghost painted,
 * with the part of that spent waiting for the display's next frame.
 */
export function completionOverheads({ timerStarts, ghosts, requests }) {
  const out = [];
  for (const request of requests) {
    const fired = timerStarts.filter((t) => t <= request.start).at(-1);
    const ghost = ghosts.find((g) => g.inDom >= request.end);
    if (fired === undefined || !ghost) continue;
    out.push({
      fired,
      request,
      painted: ghost.painted,
      toRequest: request.start - fired,
      toDom: ghost.inDom - request.end,
      frameWait: ghost.frame - ghost.inDom,
      frameWork: ghost.painted - ghost.frame,
      roundTrip: request.end - request.start,
    });
  }
  return out;
}

/** Runs in the page: key press → the end of the frame that shows it ({from, to}), for every key from now on. */
export function installKeyPaint() {
  window.__keyPaint = [];
  document.addEventListener('keydown', (e) => {
    const from = e.timeStamp;
    requestAnimationFrame(() => setTimeout(() => window.__keyPaint.push({ from, to: performance.now() }), 0));
  }, true);
}
