// The workspace's modes and the two-level mode switcher's groups.
import type { Language } from '../../shell/i18n/translations';

export const MODES = ['ai', 'code', 'team', 'supremo', 'integrations', 'dev', 'premium', 'autonomous', 'docs'] as const;
export type Mode = (typeof MODES)[number];
export type ModeGroup = 'ai' | 'dev' | 'sys';
export const DEFAULT_MODE: Mode = 'ai';

export type Bilingual = Record<Language, string>;

/** The mode a navigation asked for (`navigate('/app', { state: { mode } })`), else the chat. */
export function modeFromState(state: unknown): Mode {
  const asked = typeof state === 'object' && state !== null ? (state as { mode?: unknown }).mode : undefined;
  return MODES.find((mode) => mode === asked) ?? DEFAULT_MODE;
}

export type EntryIcon =
  | 'chat'
  | 'agents'
  | 'autonomous'
  | 'supremo'
  | 'workspace'
  | 'integrations'
  | 'settings'
  | 'premium'
  | 'store'
  | 'ceo';

export interface SwitcherEntry {
  id: string;
  icon: EntryIcon;
  label: Bilingual;
  help: Bilingual;
  /** Picking it sets this mode; entries without one run their own action. */
  mode?: Mode;
  ceoOnly?: boolean;
}

export interface SwitcherGroup {
  id: ModeGroup;
  label: Bilingual;
  entries: SwitcherEntry[];
}

export const SWITCHER_GROUPS: SwitcherGroup[] = [
  {
    id: 'ai',
    label: { 'es-LA': ' 🤖 IA & Agentes', 'en-US': ' 🤖 AI & Agents' },
    entries: [
      {
        id: 'chat',
        icon: 'chat',
        mode: 'ai',
        label: { 'es-LA': ' Chat IA', 'en-US': ' AI Chat' },
        help: {
          'es-LA': 'Asistente IA multimodal para generar o explicar código.',
          'en-US': 'Multimodal AI assistant to generate or explain code.',
        },
      },
      {
        id: 'team',
        icon: 'agents',
        mode: 'team',
        label: { 'es-LA': ' Agentes', 'en-US': ' Agents' },
        help: {
          'es-LA': 'Enjambre de agentes especializados que colaboran para resolver tu tarea.',
          'en-US': 'A swarm of specialised agents working together to solve your task.',
        },
      },
      {
        id: 'autonomous',
        icon: 'autonomous',
        mode: 'autonomous',
        label: { 'es-LA': ' Autónomo', 'en-US': ' Autonomous' },
        help: {
          'es-LA': 'Empleados Autónomos. Programa tareas para que los agentes las ejecuten de forma recurrente en segundo plano, aunque cierres la app.',
          'en-US': 'Autonomous Employees. Schedule tasks for agents to run recurringly in the background, even when the app is closed.',
        },
      },
      {
        id: 'supremo',
        icon: 'supremo',
        mode: 'supremo',
        label: { 'es-LA': ' Modo Supremo', 'en-US': ' Supreme Mode' },
        help: {
          'es-LA': 'Ejecuta un ciclo iterativo autónomo (Agentic Loop) con auto-corrección.',
          'en-US': 'Runs an autonomous iterative cycle (Agentic Loop) with self-correction.',
        },
      },
    ],
  },
  {
    id: 'dev',
    label: { 'es-LA': ' 💻 Desarrollo', 'en-US': ' 💻 Development' },
    entries: [
      {
        id: 'workspace',
        icon: 'workspace',
        mode: 'code',
        label: { 'es-LA': ' Workspace', 'en-US': ' Workspace' },
        help: {
          'es-LA': 'Editor de código, terminal y panel de git integrados.',
          'en-US': 'Code editor, terminal and git panel in one place.',
        },
      },
      {
        id: 'integrations',
        icon: 'integrations',
        mode: 'integrations',
        label: { 'es-LA': ' Integraciones', 'en-US': ' Integrations' },
        help: { 'es-LA': 'GitHub, Docker, Linters y Git Avanzado.', 'en-US': 'GitHub, Docker, Linters and Advanced Git.' },
      },
    ],
  },
  {
    id: 'sys',
    label: { 'es-LA': ' ⚙️ Sistema', 'en-US': ' ⚙️ System' },
    entries: [
      {
        id: 'settings',
        icon: 'settings',
        mode: 'dev',
        label: { 'es-LA': ' Settings', 'en-US': ' Settings' },
        help: {
          'es-LA': 'Configura modelos locales, LLMs comerciales y llaves de API.',
          'en-US': 'Set up local models, commercial LLMs and API keys.',
        },
      },
      {
        id: 'premium',
        icon: 'premium',
        mode: 'premium',
        label: { 'es-LA': ' Premium', 'en-US': ' Premium' },
        help: { 'es-LA': 'Modelos en la nube con tus propias claves.', 'en-US': 'Cloud models with your own keys.' },
      },
      {
        id: 'mcp',
        icon: 'store',
        label: { 'es-LA': ' MCP Store', 'en-US': ' MCP Store' },
        help: { 'es-LA': 'Explora e instala servidores MCP', 'en-US': 'Browse and install MCP servers' },
      },
      {
        id: 'ceo',
        icon: 'ceo',
        ceoOnly: true,
        label: { 'es-LA': ' CEO', 'en-US': ' CEO' },
        help: {
          'es-LA': 'Panel de control para administración de llaves, usuarios y tokens.',
          'en-US': 'Control panel to manage keys, users and tokens.',
        },
      },
    ],
  },
];

export function visibleEntries(group: SwitcherGroup, isCeo: boolean): SwitcherEntry[] {
  return group.entries.filter((entry) => isCeo || !entry.ceoOnly);
}
