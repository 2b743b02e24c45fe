// Driven by scripts/bench-models.sh: time to the first streamed byte through the companion's
// proxy beside the scripted model server's own, 200 streamed requests at 20 clients each way.
import { spawn } from 'node:child_process';
import { percentile, startCompanion } from './lib/companion_bench.mjs';

const [binary] = process.argv.slice(2);
const REQUESTS = 200;
const CLIENTS = Number(process.env.PROXY_BENCH_CLIENTS ?? 20);
const PER_ACCOUNT = 4; // the service's cap on one account's model requests in flight
const BUDGET_P99_MS = 5;

// The model server runs in a process of its own, so this one's timing loop does not share
// its event loop.
const modelProcess = spawn('node', ['tests/fixtures/model-server/server.mjs', '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const modelsUrl = await new Promise((resolve, reject) => {
  let out = '';
  modelProcess.stdout.on('data', (d) => {
    out += d;
    const m = /listening on (http:\/\/\S+)/.exec(out);
    if (m) resolve(m[1]);
  });
  modelProcess.on('exit', () => reject(new Error('the model server ended before it was ready')));
});
const models = {
  url: modelsUrl,
  script: (route, reply) => fetch(`${modelsUrl}/__control/script`, { method: 'POST', body: JSON.stringify({ route, reply }) }),
};
const companion = await startCompanion(binary, [
  '--provider-urls', `openai=${models.url}/v1/chat/completions`,
  '--model-requests-per-minute', '100000',
  ...(process.env.PROXY_BENCH_SYNC ? ['--sync', process.env.PROXY_BENCH_SYNC] : []),
]);

// Time from sending to the first byte of the answer's body, in milliseconds.
async function firstByte(url, token, body) {
  const headers = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const began = performance.now();
  const answer = await fetch(url, { method: 'POST', headers, body: JSON.stringify(body) });
  const reader = answer.body.getReader();
  const { value } = await reader.read();
  const elapsed = performance.now() - began;
  if (!answer.ok || !value) throw new Error(`${url}: ${answer.status}`);
  while (!(await reader.read()).done);
  return elapsed;
}

async function measure(url, tokens, body, count, times) {
  let next = 0;
  await Promise.all(Array.from({ length: CLIENTS }, async (_, client) => {
    while (next < count) {
      next += 1;
      times.push(await firstByte(url, tokens[client % tokens.length], body));
    }
  }));
}

try {
  const ceo = await companion.signUp('ceo@example.com');
  await companion.call('PUT', '/api/ceo-settings', { providerKeys: { openai: 'sk-bench-proxy-key-0000' } }, ceo);
  const tokens = [];
  for (let i = 0; i < Math.ceil(CLIENTS / PER_ACCOUNT); i++) tokens.push(await companion.signUp(`user${i}@example.com`));

  await models.script('openai.chat', { content: ['Ho', 'la', ' mundo'], repeat: true });
  const request = { model: 'gpt-4o-mini', stream: true, messages: [{ role: 'user', content: 'Hola' }] };
  const direct = [];
  const proxied = [];
  await measure(`${models.url}/v1/chat/completions`, [''], request, REQUESTS, []); // warm-up
  // Alternating rounds, so a busy moment of the machine weighs on both sides alike.
  const ROUNDS = 5;
  for (let round = 0; round < ROUNDS; round++) {
    await measure(`${models.url}/v1/chat/completions`, [''], request, REQUESTS / ROUNDS, direct);
    await measure(`${companion.base}/api/chat/proxy`, tokens, { ...request, provider: 'openai' }, REQUESTS / ROUNDS, proxied);
  }
  direct.sort((a, b) => a - b);
  proxied.sort((a, b) => a - b);

  const row = (name, t) => `${name.padEnd(26)} p50 ${percentile(t, 50).toFixed(2).padStart(7)} ms   p99 ${percentile(t, 99).toFixed(2).padStart(7)} ms`;
  console.log(`time to first byte, ${REQUESTS} streamed requests at ${CLIENTS} clients`);
  console.log(row('model server directly', direct));
  console.log(row('through the proxy', proxied));
  const addedP50 = percentile(proxied, 50) - percentile(direct, 50);
  const addedP99 = percentile(proxied, 99) - percentile(direct, 99);
  console.log(`added by the proxy: p50 ${addedP50.toFixed(2)} ms, p99 ${addedP99.toFixed(2)} ms ` +
              `(budget p99 < ${BUDGET_P99_MS} ms: ${addedP99 < BUDGET_P99_MS ? 'within' : 'OVER'})`);
} finally {
  companion.stop();
  modelProcess.kill('SIGTERM');
}
