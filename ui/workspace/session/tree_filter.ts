// Pure reads of the file tree: the explorer's filter and the lists the chat needs.
import type { FileNode } from '../../lib/types';

/**
 * A node shows when its name contains the filter (ignoring case) or it is a folder with such a
 * node somewhere below; the same rule applies to the children of every folder that shows.
 */
export function filterTree(nodes: FileNode[], filter: string): FileNode[] {
  const needle = filter.toLowerCase();
  if (!needle) return nodes;
  const walk = (list: FileNode[]): FileNode[] => {
    const out: FileNode[] = [];
    for (const node of list) {
      const own = node.name.toLowerCase().includes(needle);
      if (node.is_dir) {
        const children = walk(node.children ?? []);
        if (own || children.length > 0) out.push({ ...node, children });
      } else if (own) {
        out.push(node);
      }
    }
    return out;
  };
  return walk(nodes);
}

/** File paths only, depth first. */
export function filePaths(nodes: FileNode[]): string[] {
  const out: string[] = [];
  const walk = (list: FileNode[]) => {
    for (const node of list) {
      if (node.is_dir) walk(node.children ?? []);
      else out.push(node.path);
    }
  };
  walk(nodes);
  return out;
}

export function topFolderNames(nodes: FileNode[]): string[] {
  return nodes.filter((n) => n.is_dir).map((n) => n.name);
}

export interface TreeRow {
  node: FileNode;
  depth: number; // 0 for the project's top level
}

/** The explorer's rows under the root: a folder's children only while it is expanded. */
export function visibleRows(nodes: FileNode[], expanded: ReadonlySet<string>): TreeRow[] {
  const rows: TreeRow[] = [];
  const walk = (list: FileNode[], depth: number) => {
    for (const node of list) {
      rows.push({ node, depth });
      if (node.is_dir && expanded.has(node.path)) walk(node.children ?? [], depth + 1);
    }
  };
  walk(nodes, 0);
  return rows;
}
