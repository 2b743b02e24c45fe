// Driven by scripts/bench-models.sh: whole swarm runs timed against the scripted model server.
import { startCompanion } from './lib/companion_bench.mjs';
import { start } from '../tests/fixtures/model-server/server.mjs';

const [binary] = process.argv.slice(2);
const AGENTS = 8;
const REPLY_MS = 50;
const RUNS = 7;
const GOAL = 1.5;

const models = await start({ port: 0 });
const companion = await startCompanion(binary);
try {
  const ceo = await companion.signUp('ceo@example.com');
  await companion.call('PUT', '/api/ceo-settings', { defaultProvider: { provider: 'ollama', baseUrl: models.url, model: 'llama3' } }, ceo);

  const agents = Array.from({ length: AGENTS }, (_, i) => ({ id: `a${i}`, name: `Agente ${i + 1}`, role: 'Analista', color: '#00f5d4' }));
  const plan = { assignments: agents.map((a) => ({ agent: a.name, subtask: `Parte ${a.id}`, after: [] })) };
  const times = [];
  for (let run = 0; run < RUNS; run++) {
    models.reset();
    models.script('ollama.chat', { content: JSON.stringify(plan), delayMs: REPLY_MS }, { content: 'listo', delayMs: REPLY_MS, repeat: true });
    const began = performance.now();
    const text = await (await companion.call('POST', '/api/swarm/execute', { task: 'Analizar el trimestre', agents }, ceo)).text();
    times.push(performance.now() - began);
    // The orchestrator's first line, its plan, one line per agent and the closing line.
    const lines = text.split('\n\n').filter((e) => e.startsWith('data: '));
    if (lines.length !== AGENTS + 3 || !lines.at(-1).includes('"isDone":true')) throw new Error(`unexpected stream: ${text}`);
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  const sequential = AGENTS * REPLY_MS;
  const ratio = median / sequential;
  console.log(`swarm of ${AGENTS} agents, ${REPLY_MS} ms per reply, median of ${RUNS} runs: ${median.toFixed(0)} ms ` +
              `(fastest ${times[0].toFixed(0)} ms), plan call included`);
  console.log(`against ${sequential} ms one after another: ratio ${ratio.toFixed(2)} ` +
              `(goal <= ${GOAL}: ${ratio <= GOAL ? 'within' : 'OVER'})`);
} finally {
  companion.stop();
  await models.close();
}
