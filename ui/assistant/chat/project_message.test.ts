import { describe, expect, it } from 'vitest';
import type { ProjectSummary } from '../../lib/types';
import { projectOpenedText } from './project_message';

const summary = (total_files: number, languages: string[]): ProjectSummary => ({ total_files, languages, files: [], symbols: [] });
const folders = (n: number) => Array.from({ length: n }, (_, i) => `p${i + 1}`);

describe('project opened message', () => {
  it.each([
    ['small project', summary(12, ['ts: 10 archivos', 'css: 2 archivos']), [], '📁 Abriste **shop** — 12 archivos, ts: 10 archivos, css: 2 archivos.\n\n¿Qué quieres hacer? ¿Leo la estructura para ver de qué trata el proyecto?'],
    ['no languages, no summary count', { languages: [] } as unknown as ProjectSummary, [], '📁 Abriste **shop** — 0 archivos, varios lenguajes.\n\n¿Qué quieres hacer? ¿Leo la estructura para ver de qué trata el proyecto?'],
    ['many files, seven folders', summary(101, ['ts']), folders(7), '📂 Cargaste **shop** — workspace con **101 archivos** en ts.\nProyectos detectados: **p1**, **p2**, **p3**, **p4**, **p5**, **p6** (y más).\n\n¿En cuál proyecto quieres enfocarte hoy?'],
    ['many languages, no folders', summary(5, ['a', 'b', 'c', 'd', 'e']), [], '📂 Cargaste **shop** — workspace con **5 archivos** en a, b, c, d, e.\n\n¿En cuál proyecto quieres enfocarte hoy?'],
    ['exactly six folders', summary(500, ['go']), folders(6), '📂 Cargaste **shop** — workspace con **500 archivos** en go.\nProyectos detectados: **p1**, **p2**, **p3**, **p4**, **p5**, **p6**.\n\n¿En cuál proyecto quieres enfocarte hoy?'],
  ] as [string, ProjectSummary, string[], string][])('%s', (_case, projectSummary, topFolders, expected) => {
    expect(projectOpenedText({ name: 'shop', summary: projectSummary, topFolders })).toBe(expected);
  });
});
