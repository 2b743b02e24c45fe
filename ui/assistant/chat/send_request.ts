// The send pipeline: one request from the typed text to the agent loop, with routing first and
// the companion's loop context and the long-term memory as context.
import type { AgentRequest, ProjectFacts } from '../agent/types';
import type { RouteDeps } from '../routing/route_request';
import type { RoutingResult } from '../routing/types';
import type { ProviderRecord, ToolDefinition } from '../providers/types';
import { loadProjectRules } from '../agent/project_rules';
import { attachedFilesBlock } from './attached_files';
import type { ChatList } from './chat_state';
import type { ChatMessage } from './message';

export interface SendDeps {
  list: ChatList;
  setThinking(on: boolean): void;
  activeRecord(): ProviderRecord;
  /** Routing with the chat's hooks already given its post functions. */
  route(text: string, toolHint: string | undefined, hooks: Pick<RouteDeps, 'beforeSwarm'>): Promise<RoutingResult>;
  project(): ProjectFacts & { activeFile: string | null };
  loopContext(body: { projectContext?: string; currentFile?: string }): Promise<string>;
  isContinuousMode(): boolean;
  readFile(path: string): Promise<string>;
  /** The Web and Memoria switches. */
  retrievalSwitches(): { useWeb: boolean; useMemory: boolean };
  /** The project's most similar fragments as a prompt section, empty when none qualifies. */
  semanticSearch(projectPath: string, text: string): Promise<string>;
  /** The companion's retrieval: POST /api/rag/search → its context. */
  ragSearch(body: { query: string; useWeb: boolean; useMemory: boolean }): Promise<string>;
  /** Runs "/ppt " or "/imagen " when the text names one; false otherwise. */
  runCommand(text: string): Promise<boolean>;
  /** In the code layout the user's bubble shows the selection context too; in the "ai" mode it does not. */
  showsContextInBubble(): boolean;
  runAgent(request: AgentRequest, project: ProjectFacts, signal: AbortSignal): Promise<unknown>;
  /** Tool schemas of the active MCP servers, in list order (none when absent). */
  mcpTools?(): Promise<ToolDefinition[]>;
}

export interface RequestControl {
  send(text: string, toolHint?: string): Promise<void>;
  /** Ends the running request: what arrived stays, the flags are cleared. */
  stop(): void;
}

function conversationSoFar(messages: readonly ChatMessage[]): ChatMessage[] {
  return messages.filter((m) => m.role === 'user' || m.role === 'ai');
}

async function loopContextFor(deps: SendDeps, project: ReturnType<SendDeps['project']>): Promise<string> {
  try {
    return await deps.loopContext({
      ...(project.path ? { projectContext: `Proyecto: ${project.path}` } : {}),
      ...(project.activeFile ? { currentFile: project.activeFile } : {}),
    });
  } catch (error) {
    console.error('Contexto del bucle no disponible:', error);
    return '';
  }
}

async function retrievedContext(deps: SendDeps, query: string): Promise<string> {
  const { useWeb, useMemory } = deps.retrievalSwitches();
  if (!useWeb && !useMemory) return '';
  deps.list.post({
    role: 'system',
    text: `🧠 **Sistema RAG:** Buscando información en ${useWeb ? 'Internet ' : ''}${useMemory ? '+ Memoria Colectiva' : ''}...`,
  });
  try {
    return await deps.ragSearch({ query, useWeb, useMemory });
  } catch (error) {
    console.error('Error en Búsqueda RAG Avanzada:', error);
    return '';
  }
}

export function createRequestControl(deps: SendDeps): RequestControl {
  const { list } = deps;
  let controller: AbortController | null = null;
  // The chat says once which rules apply, and again only when they change.
  let announcedRules = '';

  const finish = (own: AbortController) => {
    if (controller !== own) return;
    controller = null;
    deps.setThinking(false);
    list.store.set({ running: false });
  };

  return {
    async send(rawText, toolHint) {
      const text = rawText.trim();
      if ((!text && !toolHint) || list.store.get().running) return;
      list.store.set({ running: true });
      const own = new AbortController();
      controller = own;
      try {
        const history = conversationSoFar(list.store.get().messages);
        const { attachedFiles } = list.store.get();
        let requestText = text;
        if (attachedFiles.length) {
          requestText = `${await attachedFilesBlock(attachedFiles, deps.readFile)}\n${text}`;
          list.store.set({ attachedFiles: [] });
        }
        if (await deps.runCommand(requestText)) return;
        const beforeSwarm = (requestText: string) => {
          const inBubble = deps.showsContextInBubble();
          if (!inBubble) list.post({ role: 'user', text: requestText });
          const { selection } = list.store.get();
          const withContext = selection ? `${selection.block}\n\n${requestText}` : requestText;
          if (selection) list.store.set({ selection: null });
          if (inBubble) list.post({ role: 'user', text: withContext });
          return withContext;
        };
        deps.setThinking(true);
        const routed = await deps.route(requestText, toolHint, { beforeSwarm });
        if (own.signal.aborted) return;
        const project = deps.project();
        const loopContext = await loopContextFor(deps, project);
        const semantic = project.path ? await deps.semanticSearch(project.path, routed.text) : '';
        const rules = await loadProjectRules(project.path, deps.readFile);
        if (rules && rules.section !== announcedRules) {
          list.post({ role: 'system', text: `📐 Reglas del proyecto aplicadas: ${rules.sources.join(', ')}` });
          announcedRules = rules.section;
        }
        const retrieved = await retrievedContext(deps, routed.text);
        if (own.signal.aborted) return;
        const images = list.store.get().attachedImages;
        list.store.set({ attachedImages: [] });
        const request: AgentRequest = {
          text: routed.text,
          images,
          intent: routed.intent,
          toolHint,
          config: { ...deps.activeRecord(), provider: routed.provider, baseUrl: routed.baseUrl, model: routed.model, apiKey: routed.key },
          isContinuousMode: deps.isContinuousMode(),
          loopContext,
          // The companion's retrieval follows the project's fragments after a blank line.
          semanticContext: semantic && retrieved ? `${semantic}\n${retrieved}` : semantic || retrieved,
          memory: list.store.get().memory,
          projectRules: rules?.section ?? '',
          history,
          catalogueTools: deps.mcpTools ? await deps.mcpTools() : [],
        };
        const facts: ProjectFacts = { path: project.path, index: project.index, topLevelNames: project.topLevelNames };
        await deps.runAgent(request, facts, own.signal);
      } catch (error) {
        console.error('Error en la petición del chat:', error);
      } finally {
        finish(own);
      }
    },
    stop() {
      const own = controller;
      if (!own) return;
      own.abort();
      finish(own);
    },
  };
}
