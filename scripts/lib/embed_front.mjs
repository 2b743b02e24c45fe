// A front for the scripted model server that, while `refuseLists` is set, answers /api/embed with a
// list of inputs by 400, as a server without batched embeddings does; single texts and everything
// else pass through.
import http from 'node:http';

const PASSED_REQUEST_HEADERS = ['origin', 'content-type', 'authorization', 'access-control-request-method', 'access-control-request-headers'];
const DROPPED_REPLY_HEADERS = ['content-length', 'content-encoding', 'transfer-encoding', 'connection', 'keep-alive'];

function readBody(req) {
  return new Promise((resolve, reject) => {
    const parts = [];
    req.on('data', (c) => parts.push(c));
    req.on('end', () => resolve(Buffer.concat(parts)));
    req.on('error', reject);
  });
}

function isListEmbed(req, body) {
  if (req.method !== 'POST' || req.url !== '/api/embed') return false;
  try {
    return Array.isArray(JSON.parse(body.toString()).input);
  } catch {
    return false;
  }
}

export async function startEmbedFront(upstream) {
  const front = { url: '', refuseLists: false, refused: 0 };
  const server = http.createServer(async (req, res) => {
    try {
      const body = await readBody(req);
      if (front.refuseLists && isListEmbed(req, body)) {
        front.refused++;
        res.writeHead(400, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': req.headers.origin ?? '*' });
        return res.end(JSON.stringify({ error: 'input must be a string' }));
      }
      const headers = Object.fromEntries(PASSED_REQUEST_HEADERS.filter((h) => req.headers[h]).map((h) => [h, req.headers[h]]));
      const reply = await fetch(upstream + req.url, { method: req.method, headers, body: body.length ? body : undefined });
      const answer = Buffer.from(await reply.arrayBuffer());
      res.writeHead(reply.status, Object.fromEntries([...reply.headers].filter(([h]) => !DROPPED_REPLY_HEADERS.includes(h))));
      res.end(answer);
    } catch (error) {
      res.writeHead(502);
      res.end(String(error));
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  front.url = `http://127.0.0.1:${server.address().port}`;
  front.close = () => new Promise((resolve) => {
    server.closeAllConnections();
    server.close(() => resolve());
  });
  return front;
}
