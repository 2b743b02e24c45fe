// The built-in catalogue of MCP skill servers: what the skills store lists and which tool schemas an
// installed entry offers to the agent. Every endpoint lives on one MCP host, which is a setting.
import type { ToolDefinition } from '../providers/types';

export type SkillCategory = 'Databases' | 'Engineering' | 'Productivity' | 'Design' | 'Marketing' | 'Writing' | 'Finance' | 'Business';

export interface SkillEntry {
  id: string;
  name: string;
  description: string;
  icon: string;
  category: SkillCategory;
  /** The entry's MCP endpoint: a WebSocket URL on the catalogue's MCP host. */
  mcpUrl: string;
  color: string;
  tools: ToolDefinition[];
}

/** The category filter of the skills store, in button order, with the shown labels. */
export const SKILL_CATEGORIES: readonly { value: 'All' | SkillCategory; label: string }[] = [
  { value: 'All', label: 'Todas' },
  { value: 'Databases', label: 'Bases de Datos' },
  { value: 'Engineering', label: 'Ingeniería / DevOps' },
  { value: 'Productivity', label: 'Productividad' },
  { value: 'Design', label: 'Diseño / Creativo' },
  { value: 'Marketing', label: 'Marketing / Ventas' },
  { value: 'Writing', label: 'Redacción / Idiomas' },
  { value: 'Finance', label: 'Finanzas / Análisis' },
  { value: 'Business', label: 'Negocios / Legal' },
];

declare global {
  // Set before the page loads (a deployment's or a test's init script) to name the catalogue's MCP host.
  var __KELT_MCP_HOST__: string | undefined;
}

export const DEFAULT_MCP_HOST = 'wss://mcp.keltduze.dev';

function startupHost(): string | null {
  const given = globalThis.__KELT_MCP_HOST__;
  return typeof given === 'string' && given.trim() ? given.trim().replace(/\/+$/, '') : null;
}

let configuredHost: string | null = startupHost();

/** The MCP host the catalogue's endpoints are on. */
export function mcpHost(): string {
  return configuredHost ?? DEFAULT_MCP_HOST;
}

/** True once a deployment has named a real host; until then catalogue endpoints are not reachable. */
export function isMcpHostConfigured(): boolean {
  return configuredHost !== null;
}

export function setMcpHost(host: string | null): void {
  configuredHost = host && host.trim() ? host.trim().replace(/\/+$/, '') : null;
}

type Param = string | { type: 'array' | 'boolean' | 'number'; description: string };

function fn(name: string, description: string, params: Record<string, Param>, required: string[]): ToolDefinition {
  const properties = Object.fromEntries(
    Object.entries(params).map(([key, p]) => {
      if (typeof p === 'string') return [key, { type: 'string', description: p }];
      if (p.type === 'array') return [key, { type: 'array', items: { type: 'string' }, description: p.description }];
      return [key, { type: p.type, description: p.description }];
    }),
  );
  return { type: 'function', function: { name, description, parameters: { type: 'object', properties, required } } };
}

interface EntryText {
  id: string;
  name: string;
  icon: string;
  category: SkillCategory;
  color: string;
  path: string;
  description: string;
  tools: ToolDefinition[];
}

const ENTRIES: readonly EntryText[] = [
  {
    id: 'mcp-data-scientist-vm',
    name: 'Data Scientist Python VM',
    icon: '🐍',
    category: 'Databases',
    color: '#3776AB',
    path: '/python-vm',
    description:
      'Entorno aislado para que la IA escriba y ejecute scripts de Python reales (Pandas, NumPy, Scikit-learn). Permite generar gráficos Plotly e interactuar con datasets pesados.',
    tools: [
      fn(
        'python_execute_script',
        'Ejecuta un script de Python en el entorno seguro (sandbox) y devuelve el output de la consola y gráficos generados.',
        {
          code: 'Código Python a ejecutar',
          dependencies: { type: 'array', description: 'Paquetes requeridos de pip (ej. pandas, plotly)' },
        },
        ['code'],
      ),
      fn(
        'python_analyze_csv',
        'Carga un archivo CSV pesado en memoria y ejecuta un perfil de análisis (media, moda, varianza, outliers).',
        { file_path: 'Ruta absoluta o URL del dataset CSV' },
        ['file_path'],
      ),
    ],
  },
  {
    id: 'mcp-enterprise-sql',
    name: 'Enterprise SQL Architect',
    icon: '🏢',
    category: 'Databases',
    color: '#29B5E8',
    path: '/enterprise-sql',
    description:
      'Conecta directamente con Data Warehouses (Snowflake, BigQuery, Redshift). Permite a la IA auditar modelos de datos masivos y correr consultas analíticas optimizadas.',
    tools: [
      fn(
        'sql_run_analytical_query',
        'Ejecuta una consulta SQL pesada en el Data Warehouse y devuelve un extracto de los resultados.',
        { engine: 'Motor de DB (snowflake, bigquery, redshift)', query: 'Consulta SQL a ejecutar' },
        ['engine', 'query'],
      ),
      fn(
        'sql_infer_schema',
        'Recupera la estructura completa de un dataset (tablas, columnas, llaves foráneas y descripciones).',
        { engine: 'Motor de DB', database: 'Nombre de la base de datos' },
        ['engine', 'database'],
      ),
    ],
  },
  {
    id: 'mcp-figma-compiler',
    name: 'Figma to Code Compiler',
    icon: '🎨',
    category: 'Design',
    color: '#F24E1E',
    path: '/figma-compiler',
    description:
      'La IA se conecta a tu cuenta de Figma, extrae tokens de diseño, tipografías y nodos vectoriales para compilarlos a componentes React, Vue o Svelte Píxel Perfect.',
    tools: [
      fn(
        'figma_compile_component',
        'Obtiene un nodo de Figma y lo traduce a código funcional y responsivo del framework elegido.',
        {
          file_key: 'Key del archivo de Figma',
          node_id: 'ID exacto del componente/frame',
          framework: 'Framework objetivo (react, vue, svelte)',
          styling: 'Estilo (tailwind, css_modules, styled_components)',
        },
        ['file_key', 'node_id', 'framework', 'styling'],
      ),
    ],
  },
  {
    id: 'mcp-tailwind-master',
    name: 'Tailwind & UI Generator',
    icon: '🌊',
    category: 'Design',
    color: '#38BDF8',
    path: '/tailwind-master',
    description:
      'Un orquestador que puede generar estructuras de UI complejas, aplicar sistemas de diseño oscuros/claros, y compilar la configuración ideal de tailwind.config.js.',
    tools: [
      fn(
        'ui_generate_layout',
        'Genera un bloque o componente HTML+Tailwind basado en una descripción semántica de UI.',
        {
          description: 'Descripción de la interfaz (ej. Un hero section oscuro con un botón glassmorphism)',
          responsive: { type: 'boolean', description: 'Si debe incluir utilidades móviles/tablet' },
        },
        ['description'],
      ),
      fn(
        'ui_audit_accessibility',
        'Analiza el contraste, los roles ARIA y los tamaños de los objetivos táctiles del HTML actual.',
        { html_snippet: 'Código HTML a auditar' },
        ['html_snippet'],
      ),
    ],
  },
  {
    id: 'mcp-ai-visionary',
    name: 'Midjourney & SD Orchestrator',
    icon: '🌠',
    category: 'Design',
    color: '#8B5CF6',
    path: '/ai-visionary',
    description:
      'Permite a la IA estructurar prompts complejos y disparar peticiones a motores de generación de imágenes (Stable Diffusion XL, Midjourney API).',
    tools: [
      fn(
        'vision_generate_image',
        'Genera una imagen en alta definición enviando el prompt al modelo de difusión.',
        {
          prompt: 'Prompt altamente descriptivo y detallado',
          negative_prompt: 'Elementos a excluir (ej. blurry, deformed)',
          aspect_ratio: 'Relación de aspecto (16:9, 1:1, 9:16)',
        },
        ['prompt'],
      ),
    ],
  },
  {
    id: 'mcp-image-editor',
    name: 'AI Image Editor Lab',
    icon: '✂️',
    category: 'Design',
    color: '#EC4899',
    path: '/image-editor',
    description:
      'Herramienta integral de manipulación: Remover fondo automáticamente, aumentar resolución a 4K (Upscaling), y rellenar zonas con IA (Inpainting).',
    tools: [
      fn(
        'image_remove_background',
        'Elimina el fondo de una imagen usando visión por computadora y devuelve el PNG transparente.',
        { image_url: 'URL de la imagen origen' },
        ['image_url'],
      ),
      fn(
        'image_upscale_4k',
        'Aplica algoritmos de super-resolución (ESRGAN) para mejorar nitidez de fotos pixeladas o antiguas.',
        { image_url: 'URL de la imagen origen', scale_factor: { type: 'number', description: 'Factor de escala (2 o 4)' } },
        ['image_url'],
      ),
    ],
  },
  {
    id: 'mcp-fullstack-scaffolder',
    name: 'Full-Stack App Scaffolder',
    icon: '🏗️',
    category: 'Engineering',
    color: '#000000',
    path: '/fullstack-scaffolder',
    description:
      'Permite a la IA planificar, instalar y configurar la arquitectura completa de una aplicación (Monorepo, Next.js, NestJS, Prisma, PostgreSQL y Docker).',
    tools: [
      fn(
        'app_generate_architecture',
        'Genera el esquema de directorios y los archivos boilerplate base para un stack completo.',
        {
          project_name: 'Nombre de la aplicación',
          frontend: 'Framework de front (nextjs, vite)',
          backend: 'Framework de back (nestjs, express, go)',
          database: 'Motor de base de datos',
        },
        ['project_name', 'frontend', 'backend', 'database'],
      ),
      fn(
        'app_configure_docker',
        'Genera los Dockerfile, docker-compose.yml y scripts de CI/CD para el despliegue del proyecto.',
        { services: { type: 'array', description: 'Lista de servicios (ej. api, web, db, redis)' } },
        ['services'],
      ),
    ],
  },
  {
    id: 'mcp-mobile-builder',
    name: 'Mobile React Native Builder',
    icon: '📱',
    category: 'Engineering',
    color: '#61DAFB',
    path: '/mobile-builder',
    description:
      'Habilidad especializada para aplicaciones móviles. La IA puede gestionar configuraciones de Expo, dependencias nativas de iOS/Android, y estructurar navegación.',
    tools: [
      fn(
        'mobile_setup_expo',
        'Inicializa un proyecto base en React Native usando Expo con navegación y estructura limpia.',
        { app_name: 'Nombre del proyecto móvil', template: 'Plantilla inicial (tabs, blank)' },
        ['app_name'],
      ),
      fn(
        'mobile_build_apk',
        'Invoca un comando EAS de Expo para disparar la compilación remota de los binarios APK o AAB.',
        { platform: 'Plataforma destino (android, ios, all)' },
        ['platform'],
      ),
    ],
  },
];

/** Endpoint of a catalogue path on the current MCP host. */
export function catalogueUrl(path: string): string {
  return mcpHost() + path;
}

/** The catalogue, in catalogue order, with its endpoints on the MCP host in force when it was built. */
export const SKILLS_CATALOG: readonly SkillEntry[] = ENTRIES.map(({ path, ...entry }) => ({ ...entry, mcpUrl: catalogueUrl(path) }));

/** The endpoint path of a catalogue entry (without the host). */
export const CATALOGUE_PATHS: Readonly<Record<string, string>> = Object.fromEntries(ENTRIES.map((e) => [e.id, e.path]));

export function catalogueEntry(id: string): SkillEntry | undefined {
  return SKILLS_CATALOG.find((e) => e.id === id);
}

/** True when the tool name belongs to a catalogue entry. */
export function catalogueToolOwner(toolName: string): SkillEntry | undefined {
  return SKILLS_CATALOG.find((e) => e.tools.some((t) => t.function.name === toolName));
}
