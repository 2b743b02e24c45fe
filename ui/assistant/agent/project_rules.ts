// The project's own rules for the agent: AGENTS.md at the project root and .kelt/rules.md, added
// to the system prompt under their own heading, bounded so they never crowd out the request.
import { pathInFolder } from '../../workspace/session/texts';
export const RULE_FILES = ['AGENTS.md', '.kelt/rules.md'];
export const MAX_RULES_CHARS = 8000;
export const RULES_HEADING = '## REGLAS DEL PROYECTO';

export interface ProjectRules {
  /** The files the rules came from, relative to the project. */
  sources: string[];
  /** The prompt section: heading, each file's text, and a note when the text was cut. */
  section: string;
}

export async function loadProjectRules(projectPath: string, readFile: (path: string) => Promise<string>): Promise<ProjectRules | null> {
  if (!projectPath) return null;
  const found: { source: string; text: string }[] = [];
  for (const source of RULE_FILES) {
    const text = await readFile(pathInFolder(projectPath, source)).catch(() => '');
    if (text.trim()) found.push({ source, text: text.trim() });
  }
  if (!found.length) return null;
  let body = found.map(({ source, text }) => (found.length > 1 ? `### ${source}\n${text}` : text)).join('\n\n');
  if (body.length > MAX_RULES_CHARS) {
    const omitted = body.length - MAX_RULES_CHARS;
    body = `${body.slice(0, MAX_RULES_CHARS)}\n[... reglas recortadas: ${omitted} caracteres más no caben en el prompt]`;
  }
  const sources = found.map((f) => f.source);
  return { sources, section: `${RULES_HEADING} (${sources.join(', ')})\nSigue estas reglas del proyecto en todo lo que hagas:\n${body}` };
}
