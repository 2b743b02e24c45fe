// The system message of an agent run, section by section.
import { detectFramework } from './framework';
import {
  END_MARKER,
  LOOP_HEADING,
  LOOP_INTRO,
  MEMORY_HEADING,
  MEMORY_INTRO,
  MODE_SECTIONS,
  NO_SYMBOLS,
  OPENING,
  PROJECT_HEADING,
  STACK_RULES,
  TOOL_PROTOCOL,
  UNKNOWN_LANGUAGES,
} from './prompt_texts';
import type { Intent, ProjectFacts, ProjectIndexFacts } from './types';

export interface SystemPromptInput {
  intent: Intent;
  loopContext: string;
  /** Begins with its own blank line when not empty. */
  semanticContext: string;
  memory: string;
  project: ProjectFacts;
  /** The project's rules section (AGENTS.md), right after the project block; empty when none. */
  projectRules?: string;
}

const SHOWN_SYMBOLS = 20;

function textList(value: unknown): string[] | null {
  if (!Array.isArray(value)) return null;
  return value.map((item) => (typeof item === 'string' ? item : JSON.stringify(item)));
}

function projectBlock(path: string, index: ProjectIndexFacts | null): string {
  const languages = textList(index?.languages) ?? [];
  const symbols = textList(index?.symbols) ?? [];
  const symbolText = symbols.length
    ? symbols.slice(0, SHOWN_SYMBOLS).join(', ') + (symbols.length > SHOWN_SYMBOLS ? '...' : '')
    : NO_SYMBOLS;
  return [
    PROJECT_HEADING,
    `Ruta: ${path}`,
    `Archivos: ${index?.total_files ?? 0} | Lenguajes: ${languages.length ? languages.join(', ') : UNKNOWN_LANGUAGES}`,
    `Símbolos clave: ${symbolText}`,
  ].join('\n');
}

export function buildSystemPrompt(input: SystemPromptInput): string {
  let prompt = `${OPENING}\n\n${TOOL_PROTOCOL.join('\n')}\n\n`;
  if (input.loopContext.trim()) {
    prompt += `${LOOP_HEADING}\n${LOOP_INTRO}\n<telemetry>\n${input.loopContext}\n</telemetry>\n\n`;
  }
  const stack = STACK_RULES[detectFramework(input.project.topLevelNames)];
  if (stack) prompt += `${stack.heading}\n${stack.paragraph}\n\n`;
  const mode = MODE_SECTIONS[input.intent];
  prompt += `${mode.heading}\n${mode.paragraph}`;
  prompt += `\n\n${projectBlock(input.project.path, input.project.index)}`;
  if (input.projectRules) prompt += `\n\n${input.projectRules}`;
  prompt += input.semanticContext;
  if (input.memory.trim()) prompt += `\n\n${MEMORY_HEADING}\n${MEMORY_INTRO}\n${input.memory}`;
  return `${prompt}\n\n${END_MARKER}`;
}
