// The two panels' own texts in both interface languages. The loop's console lines are the system's
// own telemetry and stay as the loop writes them.
import { useI18n } from '../../shell/i18n/I18nProvider';
import type { Language } from '../../shell/i18n/translations';
import type { ToolId } from './toolchain';

const esLA = {
  supremoTitle: 'Modo Supremo (Agentic Loop Real)',
  supremoIntro:
    'Ejecuta un ciclo iterativo real y autónomo en tu código. Genera soluciones, las escribe en disco, ejecuta tests aislados en un contenedor Sandbox y auto-corrige errores en cascada.',
  config: 'Configuración del Loop',
  target: 'Archivo Objetivo:',
  noTarget: '⚠️ Debes abrir un archivo en el editor de código antes de iniciar el Modo Supremo.',
  objective: 'Objetivo / Tarea del Agente',
  objectivePlaceholder: 'Ej: Haz que la función calculateTax pase todas las pruebas unitarias y maneje valores negativos...',
  command: 'Comando de Verificación',
  model: 'Modelo Inicial',
  defaultSuffix: ' (Defecto)',
  docker: 'Ejecutar pruebas en Sandbox Docker (Entorno Hermético)',
  start: 'Iniciar Agentic Loop Supremo',
  running: 'Ejecutando Loop de Auto-corrección...',
  console: 'Consola de Telemetría ACI (Checkpoints)',
  waiting: 'Esperando el inicio del loop autónomo...',
  critical: '❌ Error crítico en el Loop: ',
  successTitle: 'Loop Completado con Éxito',
  successText: 'El código ha sido verificado y modificado correctamente. Puedes revisarlo en el editor principal.',
  failedTitle: 'Loop Fallido',
  integrationsTitle: ' Panel de Integraciones Elite',
  integrationsIntro: 'Conecta KELT DUZE con el ecosistema de desarrollo para máxima autonomía.',
  tabs: { git: 'Git & PRs', issues: 'GitHub Issues', docker: 'Docker Monitor', linters: 'Linters & QA', installer: 'Instalador de Entorno' },
  installerTitle: 'Instalador de Entorno de Desarrollo',
  installerIntro: 'Comprueba y descarga las dependencias de sistema requeridas para codificar y testear.',
  refresh: ' Actualizar',
  installedAs: (version: string) => `Instalado (${version})`,
  notDetected: 'No detectado',
  install: 'Instalar 1-Click',
  installing: 'Instalando...',
  ready: 'Listo',
  fixed: {
    git: ['Flujo de ramas y Pull Requests', 'Crea ramas por tarea, genera descripciones de PR a partir de los commits y revisa diferencias antes de fusionar.', 'Crear Pull Request'],
    issues: ['Issues de GitHub', 'Convierte issues abiertos en objetivos para el Modo Supremo y enlaza cada commit con su issue.', 'Conectar repositorio'],
    docker: ['Monitor de contenedores', 'Observa los contenedores del proyecto, sus puertos y su consumo mientras corren las pruebas en el Sandbox.', 'Ver contenedores'],
    linters: ['Linters y control de calidad', 'ESLint, Ruff, Clippy y golangci-lint revisan el código generado antes de cada commit.', 'Configurar reglas'],
  } as Record<'git' | 'issues' | 'docker' | 'linters', [string, string, string]>,
  tools: {
    git: ['Git (Control de Versiones)', 'Requerido para clonar repositorios y realizar commits.'],
    node: ['Node.js (JavaScript/TypeScript)', 'Entorno de ejecución para proyectos web y backend Node.'],
    python: ['Python (Scripting & Machine Learning)', 'Interprete requerido para scripts locales de IA y herramientas avanzadas.'],
    docker: ['Docker Desktop (Aislamiento)', 'Requerido por el Modo Supremo para ejecutar el Sandbox seguro de tests.'],
    ollama: ['Ollama (Modelos locales)', 'Servidor local de inferencia para correr IA 100% libre, privada y sin costo.'],
  } as Record<ToolId, [string, string]>,
};

const enUS: typeof esLA = {
  supremoTitle: 'Supreme Mode (Real Agentic Loop)',
  supremoIntro:
    'Runs a real, autonomous iterative cycle on your code. It generates solutions, writes them to disk, runs isolated tests in a Sandbox container and corrects errors in cascade.',
  config: 'Loop Settings',
  target: 'Target File:',
  noTarget: '⚠️ Open a file in the code editor before starting Supreme Mode.',
  objective: 'Agent Goal / Task',
  objectivePlaceholder: 'E.g.: Make the calculateTax function pass every unit test and handle negative values...',
  command: 'Verification Command',
  model: 'Initial Model',
  defaultSuffix: ' (Default)',
  docker: 'Run tests in a Docker Sandbox (Hermetic Environment)',
  start: 'Start Supreme Agentic Loop',
  running: 'Running Self-correction Loop...',
  console: 'ACI Telemetry Console (Checkpoints)',
  waiting: 'Waiting for the autonomous loop to start...',
  critical: '❌ Critical error in the Loop: ',
  successTitle: 'Loop Completed Successfully',
  successText: 'The code was verified and changed correctly. You can review it in the main editor.',
  failedTitle: 'Loop Failed',
  integrationsTitle: ' Elite Integrations Panel',
  integrationsIntro: 'Connect KELT DUZE with the development ecosystem for maximum autonomy.',
  tabs: { git: 'Git & PRs', issues: 'GitHub Issues', docker: 'Docker Monitor', linters: 'Linters & QA', installer: 'Environment Installer' },
  installerTitle: 'Development Environment Installer',
  installerIntro: 'Checks and downloads the system dependencies needed to code and test.',
  refresh: ' Refresh',
  installedAs: (version: string) => `Installed (${version})`,
  notDetected: 'Not detected',
  install: '1-Click Install',
  installing: 'Installing...',
  ready: 'Ready',
  fixed: {
    git: ['Branches and Pull Requests', 'Create a branch per task, draft PR descriptions from the commits and review diffs before merging.', 'Create Pull Request'],
    issues: ['GitHub Issues', 'Turn open issues into Supreme Mode goals and link every commit to its issue.', 'Connect repository'],
    docker: ['Container monitor', "Watch the project's containers, their ports and their load while the Sandbox tests run.", 'View containers'],
    linters: ['Linters and quality checks', 'ESLint, Ruff, Clippy and golangci-lint check the generated code before each commit.', 'Configure rules'],
  },
  tools: {
    git: ['Git (Version Control)', 'Needed to clone repositories and make commits.'],
    node: ['Node.js (JavaScript/TypeScript)', 'Runtime for web projects and Node backends.'],
    python: ['Python (Scripting & Machine Learning)', 'Interpreter needed for local AI scripts and advanced tools.'],
    docker: ['Docker Desktop (Isolation)', "Needed by Supreme Mode to run the tests' secure Sandbox."],
    ollama: ['Ollama (Local models)', 'Local inference server to run AI 100% free, private and at no cost.'],
  },
};

export type CodegenTexts = typeof esLA;
const TEXTS: Record<Language, CodegenTexts> = { 'es-LA': esLA, 'en-US': enUS };

export function useCodegenTexts(): CodegenTexts {
  return TEXTS[useI18n().language] ?? esLA;
}
