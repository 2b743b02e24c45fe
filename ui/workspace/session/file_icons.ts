// Explorer and tab icon colours by file extension.

export const FOLDER_COLOR = '#8b5cf6';
const OTHER_COLOR = '#888';

const BY_EXTENSION: Record<string, string> = {
  tsx: '#61dafb',
  jsx: '#61dafb',
  ts: '#3178c6',
  js: '#f7df1e',
  css: '#264de4',
  scss: '#264de4',
  less: '#264de4',
  json: '#cb3837',
  html: '#e34c26',
  htm: '#e34c26',
  md: '#a9a9a9',
  mdx: '#a9a9a9',
  py: '#3572A5',
  pyw: '#3572A5',
  rs: '#dea584',
  c: '#f34b7d',
  cpp: '#f34b7d',
  h: '#f34b7d',
  hpp: '#f34b7d',
  cs: '#178600',
  java: '#b07219',
  php: '#4F5D95',
  sql: '#e38c00',
  yml: '#cb171e',
  yaml: '#cb171e',
};

export function fileIconColor(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  if (dot <= 0) return OTHER_COLOR;
  return BY_EXTENSION[fileName.slice(dot + 1).toLowerCase()] ?? OTHER_COLOR;
}
