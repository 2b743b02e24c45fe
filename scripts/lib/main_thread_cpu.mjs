// The page's main-thread CPU time inside spans of its own clock, read from a Chromium trace. On a
// busy machine a wall-clock span also counts the time other processes held the CPU; this does not.
const TASK_NAMES = new Set(['ThreadControllerImpl::RunTask']);

export async function startCpuTrace(browser, page) {
  await browser.startTracing(page, { categories: ['toplevel', 'blink.user_timing'] });
}

/** Stops the trace; resolves with `cpuWithin(from, to)` for spans in the page's performance.now() ms. */
export async function stopCpuTrace(browser, page) {
  const markAt = await page.evaluate(() => performance.mark('bench-trace-clock').startTime);
  const { traceEvents } = JSON.parse((await browser.stopTracing()).toString());
  // The mark ties the page's clock to the trace's, and names the page's main thread.
  const mark = traceEvents.find((e) => e.name === 'bench-trace-clock');
  if (!mark) throw new Error('the trace holds no clock mark');
  const offsetUs = mark.ts - markAt * 1000;
  const tasks = traceEvents
    .filter((e) => e.ph === 'X' && TASK_NAMES.has(e.name) && e.pid === mark.pid && e.tid === mark.tid && e.dur > 0)
    .map((e) => ({ from: e.ts - offsetUs, to: e.ts - offsetUs + e.dur, cpu: e.tdur ?? e.dur }))
    .sort((a, b) => a.from - b.from);
  return function cpuWithin(fromMs, toMs) {
    const [from, to] = [fromMs * 1000, toMs * 1000];
    let us = 0;
    for (const t of tasks) {
      if (t.from >= to) break;
      const overlap = Math.min(to, t.to) - Math.max(from, t.from);
      if (overlap > 0) us += (t.cpu * overlap) / (t.to - t.from);
    }
    return us / 1000;
  };
}
