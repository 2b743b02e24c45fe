// The two-language text table: nine sections with the same keys in both languages.

export type Language = 'es-LA' | 'en-US';
export const START_LANGUAGE: Language = 'es-LA';
export const FALLBACK_LANGUAGE: Language = 'en-US';

export type TextTable = Record<string, Record<string, string>>;

const esLA = {
  nav: {
    code: 'Código',
    codeHelp: 'Editor de código con el proyecto abierto, terminal y control de versiones.',
    ai: 'IA',
    aiHelp: 'Conversa con el asistente de IA sobre tu proyecto.',
    swarm: 'Swarm',
    swarmHelp: 'Coordina un equipo de agentes especialistas en paralelo.',
    cron: 'Empleados 24/7',
    cronHelp: 'Agentes programados que trabajan en segundo plano.',
    providers: 'Proveedores',
    providersHelp: 'Configura tus modelos locales y tus claves de proveedores en la nube.',
    premium: 'Premium',
    premiumHelp: 'Modelos en la nube con tus propias claves.',
    back: 'Volver',
    home: 'Inicio',
    settings: 'Configuración',
    logout: 'Cerrar Sesión',
  },
  swarm: {
    marketTitle: 'Mercado Neural',
    marketDesc: 'Recluta especialistas para tu equipo de trabajo autónomo.',
    warRoomTitle: 'Sala de Guerra (Swarm)',
    orchestrator: 'Orquestador',
    orchestratorHelp:
      'El Orquestador Central coordina a los agentes. Recibe tu orden y la divide para que cada experto holográfico procese su parte en paralelo.',
    emptySwarm: 'Selecciona agentes del Mercado Neural para armar tu equipo.',
    inputPlaceholder: 'Describe el objetivo general para el equipo de agentes...',
    launchBtn: 'Lanzar Swarm',
  },
  cron: {
    title: 'Empleados Autónomos (24/7)',
    desc: 'Programa agentes de IA para ejecutar tareas repetitivas en segundo plano.',
    newContractBtn: 'Nuevo Contrato',
    emptyState: 'No tienes empleados autónomos activos. Contrata a tu primer agente.',
    cronHelp:
      "Las tareas recurrentes utilizan la sintaxis CRON (ej. '0 9 * * *' para las 9:00 AM todos los días). El backend consumirá tokens automáticamente y ejecutará el análisis en segundo plano.",
  },
  chat: {
    autoMode: 'Modo Auto',
    autoModeHelp: 'Elige automáticamente el modelo más adecuado para cada petición.',
    hybridMode: 'Modo Híbrido',
    hybridModeHelp: 'Combina modelos locales y en la nube según la tarea.',
  },
  ceo: {
    calculatorTitle: 'Calculadora de Rentabilidad',
    calculatorHelp: 'Estima ingresos, costes de tokens y margen según el número de usuarios y el plan.',
    dashboardTitle: 'Panel de Administración',
    signedInAs: 'Sesión iniciada como {{email}}',
    openWorkspace: 'Ir al espacio de trabajo',
    sectionsLabel: 'Secciones del panel',
    tabProviders: 'Proveedores IA',
    tabUsers: 'Usuarios',
    tabTokens: 'Tokens',
    tabAnalytics: 'Analytics',
    loading: 'Cargando…',
    retry: 'Reintentar',
    unreachable: 'No se pudo contactar con el servicio companion ({{detail}}).',
    unexpectedAnswer: 'El servicio companion dio una respuesta inesperada.',
    defaultProviderTitle: 'Proveedor predeterminado',
    defaultProviderHelp: 'El modelo que usan todos los usuarios mientras no elijan otro.',
    providerLabel: 'Proveedor',
    customProvider: 'Personalizado',
    baseUrlLabel: 'URL base',
    modelLabel: 'Modelo',
    apiKeyLabel: 'Clave API',
    providerKeysTitle: 'Claves de proveedores en la nube',
    providerKeysHelp: 'Claves con las que el servicio reenvía las peticiones a cada proveedor. Nunca se muestran completas.',
    webSearchTitle: 'Búsqueda web',
    webSearchLabel: 'URL de búsqueda web',
    webSearchHelp: 'Déjala vacía para desactivar la búsqueda web.',
    keyNotSet: 'no configurada',
    keyPlaceholder: 'Nueva clave (vacío = sin cambios)',
    removeKey: 'Quitar',
    removeKeyOf: 'Quitar la clave de {{name}}',
    save: 'Guardar cambios',
    saving: 'Guardando…',
    saved: 'Configuración guardada.',
    keyRemoved: 'Clave de {{name}} eliminada.',
    usersEmpty: 'Todavía no hay usuarios.',
    colEmail: 'Correo',
    colName: 'Nombre',
    colRole: 'Rol',
    colVerified: 'Verificado',
    colCreated: 'Alta',
    colLastLogin: 'Último acceso',
    yes: 'Sí',
    no: 'No',
    never: 'Nunca',
    you: 'tú',
    roleOf: 'Rol de {{email}}',
    roleChanged: 'Ahora {{email}} tiene el rol {{role}}.',
    periodLabel: 'Periodo',
    lastDays: '{{days}} días',
    colUser: 'Usuario',
    colProvider: 'Proveedor',
    colRequests: 'Peticiones',
    colTokensIn: 'Tokens de entrada',
    colTokensOut: 'Tokens de salida',
    estimated: 'estimado',
    estimatedHelp: '{{count}} peticiones sin cifras del proveedor: sus tokens se estimaron a partir del texto.',
    total: 'Total',
    tokensEmpty: 'Sin consumo de tokens en este periodo.',
    requestsPerDay: 'Peticiones por día',
    perEndpoint: 'Peticiones por endpoint',
    colEndpoint: 'Endpoint',
    colClientErrors: 'Errores 4xx',
    colServerErrors: 'Errores 5xx',
    analyticsEmpty: 'Sin peticiones registradas en este periodo.',
    dayRequests: '{{day}}: {{count}} peticiones',
  },
  agents: {
    alphaCodexHelp: 'Arquitecto de software: diseña y escribe código de alta calidad.',
    reactNinjaHelp: 'Especialista en interfaces React y experiencia de usuario.',
    dataMindHelp: 'Analista de datos: consultas, métricas y conclusiones.',
    pptVisionHelp: 'Convierte ideas en presentaciones claras y visuales.',
    secGuardHelp: 'Auditor de seguridad: detecta vulnerabilidades y propone arreglos.',
  },
  editor: {
    fileTreeHelp:
      'Explorador de Archivos Neural. Aquí puedes navegar por la estructura de tu proyecto. Los archivos marcados con verde son los que han sido procesados por la IA.',
    terminalHelp:
      'Consola del Sistema Integrada. Ejecuta comandos, compila proyectos y monitorea los logs directamente desde la plataforma.',
    gitHelp: 'Control de Versiones IA. Monitorea los cambios, ramas y commits de tu repositorio de forma gráfica.',
  },
  wizard: {
    ollamaHelp:
      'Conexión a Ollama (Local). Permite ejecutar modelos de Inteligencia Artificial directamente en el hardware de este ordenador, sin conexión a internet y garantizando 100% de privacidad de datos.',
    apiHelp:
      'Conexión Oficial por API (Cloud). Introduce tu clave secreta obtenida desde la plataforma oficial del proveedor. Se cobrará en base al consumo de tokens.',
  },
  settings: {
    title: 'Configuración Global',
    close: 'Cerrar',
    tabLanguage: 'Idioma',
    tabAccount: 'Cuenta',
    tabPrivacy: 'Privacidad',
    tabAbout: 'Acerca de',
    languageSettings: 'Ajustes de Idioma',
    languageDesc:
      'Selecciona el idioma principal de la interfaz y las respuestas automáticas. Se aplicará a todos los módulos y agentes.',
    accountSettings: 'Gestión de Sesión',
    accountDesc: 'Administra tu correo, tu contraseña y la sesión abierta en este equipo.',
    logoutBtn: 'Cerrar Sesión',
  },
};

const enUS: typeof esLA = {
  nav: {
    code: 'Code',
    codeHelp: 'Code editor with the open project, terminal and version control.',
    ai: 'AI',
    aiHelp: 'Talk with the AI assistant about your project.',
    swarm: 'Swarm',
    swarmHelp: 'Coordinate a team of specialist agents in parallel.',
    cron: '24/7 Employees',
    cronHelp: 'Scheduled agents working in the background.',
    providers: 'Providers',
    providersHelp: 'Set up your local models and your cloud provider keys.',
    premium: 'Premium',
    premiumHelp: 'Cloud models with your own keys.',
    back: 'Back',
    home: 'Home',
    settings: 'Settings',
    logout: 'Log Out',
  },
  swarm: {
    marketTitle: 'Neural Market',
    marketDesc: 'Recruit specialists for your autonomous team.',
    warRoomTitle: 'War Room (Swarm)',
    orchestrator: 'Orchestrator',
    orchestratorHelp:
      'The Central Orchestrator coordinates the agents. It receives your order and splits it so each holographic expert processes their part in parallel.',
    emptySwarm: 'Select agents from the Neural Market to build your team.',
    inputPlaceholder: 'Describe the overall goal for the agent team...',
    launchBtn: 'Launch Swarm',
  },
  cron: {
    title: 'Autonomous Employees (24/7)',
    desc: 'Schedule AI agents to execute repetitive tasks in the background.',
    newContractBtn: 'New Contract',
    emptyState: 'You have no active autonomous employees. Hire your first agent.',
    cronHelp:
      "Recurring tasks use CRON syntax (e.g., '0 9 * * *' for 9:00 AM every day). The backend will automatically consume tokens and execute the analysis in the background.",
  },
  chat: {
    autoMode: 'Auto Mode',
    autoModeHelp: 'Automatically picks the best-suited model for each request.',
    hybridMode: 'Hybrid Mode',
    hybridModeHelp: 'Combines local and cloud models depending on the task.',
  },
  ceo: {
    calculatorTitle: 'Profitability Calculator',
    calculatorHelp: 'Estimate revenue, token costs and margin from the number of users and the plan.',
    dashboardTitle: 'Administration Dashboard',
    signedInAs: 'Signed in as {{email}}',
    openWorkspace: 'Open workspace',
    sectionsLabel: 'Dashboard sections',
    tabProviders: 'AI Providers',
    tabUsers: 'Users',
    tabTokens: 'Tokens',
    tabAnalytics: 'Analytics',
    loading: 'Loading…',
    retry: 'Retry',
    unreachable: 'The companion service could not be reached ({{detail}}).',
    unexpectedAnswer: 'The companion service gave an unexpected answer.',
    defaultProviderTitle: 'Default provider',
    defaultProviderHelp: 'The model every user gets until they choose another.',
    providerLabel: 'Provider',
    customProvider: 'Custom',
    baseUrlLabel: 'Base URL',
    modelLabel: 'Model',
    apiKeyLabel: 'API key',
    providerKeysTitle: 'Cloud provider keys',
    providerKeysHelp: 'Keys the service uses to forward requests to each provider. They are never shown in full.',
    webSearchTitle: 'Web search',
    webSearchLabel: 'Web search URL',
    webSearchHelp: 'Leave it empty to turn web search off.',
    keyNotSet: 'not set',
    keyPlaceholder: 'New key (empty = unchanged)',
    removeKey: 'Remove',
    removeKeyOf: 'Remove the {{name}} key',
    save: 'Save changes',
    saving: 'Saving…',
    saved: 'Settings saved.',
    keyRemoved: '{{name}} key removed.',
    usersEmpty: 'There are no users yet.',
    colEmail: 'E-mail',
    colName: 'Name',
    colRole: 'Role',
    colVerified: 'Verified',
    colCreated: 'Created',
    colLastLogin: 'Last login',
    yes: 'Yes',
    no: 'No',
    never: 'Never',
    you: 'you',
    roleOf: 'Role of {{email}}',
    roleChanged: '{{email}} now has the role {{role}}.',
    periodLabel: 'Period',
    lastDays: '{{days}} days',
    colUser: 'User',
    colProvider: 'Provider',
    colRequests: 'Requests',
    colTokensIn: 'Tokens in',
    colTokensOut: 'Tokens out',
    estimated: 'estimated',
    estimatedHelp: '{{count}} requests without provider figures: their tokens were estimated from the text.',
    total: 'Total',
    tokensEmpty: 'No token use in this period.',
    requestsPerDay: 'Requests per day',
    perEndpoint: 'Requests per endpoint',
    colEndpoint: 'Endpoint',
    colClientErrors: '4xx errors',
    colServerErrors: '5xx errors',
    analyticsEmpty: 'No requests recorded in this period.',
    dayRequests: '{{day}}: {{count}} requests',
  },
  agents: {
    alphaCodexHelp: 'Software architect: designs and writes high-quality code.',
    reactNinjaHelp: 'Specialist in React interfaces and user experience.',
    dataMindHelp: 'Data analyst: queries, metrics and insights.',
    pptVisionHelp: 'Turns ideas into clear, visual presentations.',
    secGuardHelp: 'Security auditor: finds vulnerabilities and proposes fixes.',
  },
  editor: {
    fileTreeHelp:
      'Neural File Explorer. Navigate your project structure here. Files marked in green have been processed by the AI.',
    terminalHelp: 'Integrated System Console. Run commands, build projects, and monitor logs directly from the platform.',
    gitHelp: 'AI Version Control. Graphically monitor changes, branches, and commits in your repository.',
  },
  wizard: {
    ollamaHelp:
      "Ollama (Local) Connection. Allows running AI models directly on this computer's hardware, fully offline with 100% data privacy.",
    apiHelp:
      "Official API Connection (Cloud). Enter your secret key obtained from the provider's official platform. Billed based on token consumption.",
  },
  settings: {
    title: 'Global Settings',
    close: 'Close',
    tabLanguage: 'Language',
    tabAccount: 'Account',
    tabPrivacy: 'Privacy',
    tabAbout: 'About',
    languageSettings: 'Language Settings',
    languageDesc: 'Select the main language for the interface and automated responses. Applies to all modules and agents.',
    accountSettings: 'Session Management',
    accountDesc: 'Manage your e-mail, your password and the session open on this computer.',
    logoutBtn: 'Log Out',
  },
};

export const TRANSLATIONS: Record<Language, TextTable> = { 'es-LA': esLA, 'en-US': enUS };

function lookup(table: TextTable | undefined, key: string): string | undefined {
  if (!table) return undefined;
  const dot = key.indexOf('.');
  if (dot < 0) return undefined;
  const text = table[key.slice(0, dot)]?.[key.slice(dot + 1)];
  return typeof text === 'string' ? text : undefined;
}

/**
 * Current language, then the fallback language, then the caller's default text, then the key
 * itself. `{{name}}` placeholders are replaced by the given values as they are.
 */
export function translate(
  tables: Partial<Record<string, TextTable>>,
  language: string,
  key: string,
  defaultText?: string,
  values?: Record<string, string | number>,
): string {
  const text = lookup(tables[language], key) ?? lookup(tables[FALLBACK_LANGUAGE], key) ?? defaultText ?? key;
  if (!values) return text;
  return text.replace(/\{\{\s*(\w+)\s*\}\}/g, (whole, name: string) =>
    name in values ? String(values[name]) : whole,
  );
}
