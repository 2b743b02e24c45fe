// The text the model gets back from list_directory.
import type { FileNode } from '../../lib/types';

const ENTRIES_PER_LEVEL = 60;
const DEEPEST_SHOWN = 2;

function treeLines(nodes: readonly FileNode[], depth: number, out: string[]): void {
  for (const node of nodes.slice(0, ENTRIES_PER_LEVEL)) {
    out.push(`${'  '.repeat(depth)}${node.is_dir ? '📁' : '📄'} ${node.name}`);
    if (node.is_dir && depth < DEEPEST_SHOWN) treeLines(node.children ?? [], depth + 1, out);
  }
}

export function formatListing(path: string, nodes: readonly FileNode[]): string {
  const lines: string[] = [];
  treeLines(nodes, 0, lines);
  const folders = nodes.filter((n) => n.is_dir).map((n) => n.name);
  const files = nodes.filter((n) => !n.is_dir).map((n) => n.name);
  return [
    `Contenido de: ${path}`,
    '',
    'Estructura:',
    ...lines,
    '',
    `Carpetas raíz: ${folders.length ? folders.join(', ') : 'ninguna'}`,
    `Archivos raíz: ${files.length ? files.join(', ') : 'ninguno'}`,
    `Total elementos: ${nodes.length}`,
  ].join('\n');
}
