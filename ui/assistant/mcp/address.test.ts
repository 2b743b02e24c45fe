import { describe, expect, it } from 'vitest';
import { parseServerAddress, splitCommandLine } from './address';

describe('server address', () => {
  it.each<[string, string[]]>([
    ['node server.mjs stdio', ['node', 'server.mjs', 'stdio']],
    ['  npx -y "@scope/pkg name"  --dir \'/tmp/a b\' ', ['npx', '-y', '@scope/pkg name', '--dir', '/tmp/a b']],
    ['echo "say \\"hi\\"" a\\ b \'$HOME;rm\'', ['echo', 'say "hi"', 'a b', '$HOME;rm']],
    ['x "" y', ['x', '', 'y']],
    ['cmd a|b;c', ['cmd', 'a|b;c']],
  ])('splits %s without a shell', (line, args) => {
    expect(splitCommandLine(line)).toEqual(args);
  });

  it('refuses an unclosed quote', () => {
    expect(() => splitCommandLine('node "server.mjs')).toThrow('Comilla sin cerrar en el comando: node "server.mjs');
  });

  it.each([
    ['stdio: node s.mjs --log "/tmp/l og"', { kind: 'stdio', command: ['node', 's.mjs', '--log', '/tmp/l og'] }],
    [' HTTPS://mcp.example.com/mcp ', { kind: 'http', url: 'HTTPS://mcp.example.com/mcp' }],
    ['http://127.0.0.1:8931/mcp', { kind: 'http', url: 'http://127.0.0.1:8931/mcp' }],
    ['wss://mcp.keltduze.dev/python-vm', { kind: 'unsupported', text: 'wss://mcp.keltduze.dev/python-vm' }],
    ['file:///etc/passwd', { kind: 'unsupported', text: 'file:///etc/passwd' }],
  ])('reads %s', (text, address) => {
    expect(parseServerAddress(text)).toEqual(address);
  });

  it('refuses an empty stdio command', () => {
    expect(() => parseServerAddress('stdio:   ')).toThrow('Comando MCP vacío');
  });
});
