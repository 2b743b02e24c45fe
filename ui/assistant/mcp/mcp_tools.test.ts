import { InMemoryTransport } from '@modelcontextprotocol/sdk/inMemory.js';
import { Server } from '@modelcontextprotocol/sdk/server/index.js';
import { CallToolRequestSchema, ListToolsRequestSchema } from '@modelcontextprotocol/sdk/types.js';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setMcpHost } from './catalogue';
import { McpConnections, type McpEndpoint } from './connections';
import { McpToolRuntime, serverSlug, type McpApprovalRequest } from './mcp_tools';
import type { McpServer } from './server_store';
import { DEFAULT_MCP_CALL_TIMEOUT_MS, setMcpCallTimeoutMs } from './settings';

// A real MCP server (the SDK's) over an in-memory pair: what it was asked is recorded.
function fixtureServer(calls: string[]) {
  const server = new Server({ name: 'fixture', version: '1.0.0' }, { capabilities: { tools: {} } });
  server.setRequestHandler(ListToolsRequestSchema, async () => ({
    tools: [
      { name: 'echo', description: 'Eco', inputSchema: { type: 'object', properties: { text: { type: 'string' } } } },
      { name: 'fail', inputSchema: { type: 'object' } },
      { name: 'hang', inputSchema: { type: 'object' } },
    ],
  }));
  server.setRequestHandler(CallToolRequestSchema, async (req, extra) => {
    calls.push(req.params.name);
    if (req.params.name === 'echo') return { content: [{ type: 'text', text: `eco: ${JSON.stringify(req.params.arguments)}` }] };
    if (req.params.name === 'fail') return { content: [{ type: 'text', text: 'falló' }], isError: true };
    if (req.params.name === 'hang') return new Promise((_, reject) => extra.signal.addEventListener('abort', () => reject(new Error('cancelled'))));
    throw new Error(`no such tool ${req.params.name}`);
  });
  return server;
}

function setup(servers: McpServer[]) {
  const calls: string[] = [];
  const connected: string[] = [];
  const connections = new McpConnections(
    (endpoint: McpEndpoint) => {
      connected.push(endpoint.address);
      const [client, server] = InMemoryTransport.createLinkedPair();
      void fixtureServer(calls).connect(server);
      return client;
    },
    () => null,
  );
  const runtime = new McpToolRuntime(connections, () => servers);
  const asked: McpApprovalRequest[] = [];
  const posted: string[] = [];
  let answer = true;
  let always = false;
  const io = {
    approve: async (q: McpApprovalRequest) => {
      asked.push(q);
      if (always) q.allowAlways();
      return answer;
    },
    post: (text: string) => posted.push(text),
  };
  return {
    runtime,
    calls,
    connected,
    asked,
    posted,
    io,
    answer: (yes: boolean, forGood = false) => {
      answer = yes;
      always = forGood;
    },
  };
}

const vault = (id: string, name: string, isActive = true): McpServer => ({ id, name, url: `stdio: node ${id}.mjs`, isActive });
const names = (tools: { function: { name: string } }[]) => tools.map((t) => t.function.name);

beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
afterEach(() => {
  setMcpHost(null);
  setMcpCallTimeoutMs(DEFAULT_MCP_CALL_TIMEOUT_MS);
  vi.restoreAllMocks();
});

describe('MCP tools for the agent', () => {
  it('offers catalogue schemas as they are and vault tools under the server prefix, in list order', async () => {
    const t = setup([
      vault('1', 'Mi Servidor Ñandú'),
      { id: 'mcp-mobile-builder', name: 'Mobile', url: 'wss://x/mobile-builder', isActive: true },
      vault('2', 'mi servidor ñandu'),
      vault('3', 'Apagado', false),
    ]);
    expect(names(await t.runtime.offeredTools())).toEqual([
      'mi_servidor_nand__echo',
      'mi_servidor_nand__fail',
      'mi_servidor_nand__hang',
      'mobile_setup_expo',
      'mobile_build_apk',
      'mi_servidor_nand_2__echo',
      'mi_servidor_nand_2__fail',
      'mi_servidor_nand_2__hang',
    ]);
    // The inactive server was never started.
    expect(t.connected).toEqual(['stdio: node 1.mjs', 'stdio: node 2.mjs']);
  });

  it.each([
    ['Servidor', 'servidor'],
    ['  --  ', 'mcp'],
    ['GitHub (empresa) — producción', 'github_empresa_p'],
  ])('slug of %j is %j', (name, slug) => expect(serverSlug(name)).toBe(slug));

  it('asks before every call until the tool is allowed for good, and reads results as text', async () => {
    const t = setup([vault('1', 'Fixture')]);
    await t.runtime.offeredTools();

    t.answer(false);
    expect(await t.runtime.call('fixture__echo', { text: 'a' }, t.io)).toBe('El usuario no aprobó la herramienta echo de Fixture; no se ejecutó.');
    expect(t.calls).toEqual([]);

    t.answer(true, true);
    expect(await t.runtime.call('fixture__echo', { text: 'b' }, t.io)).toBe('eco: {"text":"b"}');
    t.answer(false);
    expect(await t.runtime.call('fixture__echo', { text: 'c' }, t.io)).toBe('eco: {"text":"c"}');
    t.answer(true);
    expect(await t.runtime.call('fixture__fail', {}, t.io)).toBe('Error: falló');
    expect(t.asked.map((q) => [q.server, q.tool, q.args])).toEqual([
      ['Fixture', 'echo', '{\n  "text": "a"\n}'],
      ['Fixture', 'echo', '{\n  "text": "b"\n}'],
      ['Fixture', 'fail', '{}'],
    ]);
    expect(t.calls).toEqual(['echo', 'echo', 'fail']);
    expect(t.posted[0]).toBe('🔌 Herramienta MCP echo de Fixture');
    expect(await t.runtime.call('read_file', {}, t.io)).toBeNull();
  });

  it('a hanging tool ends at the time limit with a clear error', async () => {
    const t = setup([vault('1', 'Fixture')]);
    await t.runtime.offeredTools();
    setMcpCallTimeoutMs(1000);
    const started = Date.now();
    await expect(t.runtime.call('fixture__hang', {}, t.io)).rejects.toThrow('La herramienta hang de Fixture no respondió en 1 s; se canceló.');
    expect(Date.now() - started).toBeLessThan(5000);
  });

  it('catalogue calls answer "not connected" until the MCP host is configured, then reach it', async () => {
    const t = setup([{ id: 'mcp-figma-compiler', name: 'Figma to Code Compiler', url: 'wss://old/figma-compiler', isActive: true }]);
    await t.runtime.offeredTools();
    expect(await t.runtime.call('figma_compile_component', { file_key: 'k' }, t.io)).toBe(
      'Sin conexión: el servidor MCP "Figma to Code Compiler" no está conectado, así que la herramienta figma_compile_component no se ejecutó.',
    );
    expect(t.asked).toEqual([]);

    setMcpHost('http://127.0.0.1:9999/');
    // The fixture knows no figma tool: its protocol error is the call's failure.
    await expect(t.runtime.call('figma_compile_component', { file_key: 'k' }, t.io)).rejects.toThrow(
      'MCP error -32603: no such tool figma_compile_component',
    );
    expect(t.connected).toEqual(['http://127.0.0.1:9999/figma-compiler']);
    expect(t.calls).toEqual(['figma_compile_component']);
  });
});
