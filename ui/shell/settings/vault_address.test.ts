import { describe, expect, it } from 'vitest';
import { checkVaultAddress, newServerId } from './vault_address';

describe('vault address', () => {
  it.each([
    ['ws://localhost:8080/mcp', 'ws://localhost:8080/mcp'],
    ['  wss://mcp.example.com/stripe ', 'wss://mcp.example.com/stripe'],
    ['http://127.0.0.1:9000', 'http://127.0.0.1:9000'],
    ['https://api.example.com/mcp', 'https://api.example.com/mcp'],
    ['stdio: npx -y @modelcontextprotocol/server-memory', 'stdio:npx -y @modelcontextprotocol/server-memory'],
    ['STDIO:uvx mcp-server-git', 'stdio:uvx mcp-server-git'],
  ])('accepts %j', (raw, address) => {
    expect(checkVaultAddress(raw)).toEqual({ ok: true, address });
  });

  it.each([
    ['', 'empty'],
    ['   ', 'empty'],
    ['stdio:   ', 'command'],
    ['javascript:alert(1)', 'scheme'],
    ['file:///etc/passwd', 'scheme'],
    ['mcp.example.com', 'scheme'],
    ['http://', 'scheme'],
  ])('refuses %j (%s)', (raw, reason) => {
    expect(checkVaultAddress(raw)).toEqual({ ok: false, reason });
  });
});

describe('new server id', () => {
  it('is the time in milliseconds, moved past ids already taken', () => {
    expect(newServerId(1700000000000, new Set())).toBe('1700000000000');
    expect(newServerId(1700000000000, new Set(['1700000000000', '1700000000001']))).toBe('1700000000002');
  });
});
