// The page's main-thread tasks while `during` runs, from a Chromium trace: each task's start (trace
// clock, µs) with its length on the clock and its own processor time, and the page's
// performance.mark() times on the same clock. On a busy machine a task's length on the clock also
// counts the time other programs held the processor; its processor time does not.
export async function traceMainThread(page, during) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', {
    traceConfig: { includedCategories: ['toplevel', 'blink.user_timing', '__metadata'] },
    transferMode: 'ReportEvents',
  });
  const result = await during();
  await cdp.send('Tracing.end');
  await complete;
  await cdp.detach();
  const isMain = (e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain';
  const main = new Set(events.filter(isMain).map((e) => `${e.pid}:${e.tid}`));
  const isTask = (e) => e.ph === 'X' && (e.name === 'ThreadControllerImpl::RunTask' || e.name === 'RunTask');
  const tasks = events
    .filter((e) => isTask(e) && main.has(`${e.pid}:${e.tid}`))
    .map((e) => ({ ts: e.ts, wall: e.dur / 1000, cpu: (e.tdur ?? 0) / 1000 }));
  if (!tasks.length) throw new Error('the trace holds no task of the page');
  const marks = {};
  for (const e of events) if (e.cat?.includes('blink.user_timing')) marks[e.name] ??= e.ts;
  return { result, tasks, marks };
}

/** The longest task, on the clock and in processor time, that started between two marks. */
export function longestBetween({ tasks, marks }, from, to) {
  if (marks[from] === undefined || marks[to] === undefined) throw new Error(`the trace lacks the marks ${from} and ${to}`);
  const inside = tasks.filter((t) => t.ts >= marks[from] && t.ts < marks[to]);
  return { wall: Math.max(0, ...inside.map((t) => t.wall)), cpu: Math.max(0, ...inside.map((t) => t.cpu)) };
}
