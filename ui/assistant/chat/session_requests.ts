// The send pipeline's outside parts as the product provides them: routing, the agent loop with
// the approval dialogs, the companion's context and retrieval, the commands.
import { commands } from '../../lib/bridge';
import { companionFetch, companionJson } from '../../lib/companion';
import { productAgentDeps, runAgent } from '../agent';
import { allowedByRules, isDeniedCommand, suggestedPrefix } from '../agent/command_rules';
import type { AgentWorkspace, ProjectFacts, ShellApprovalRequest } from '../agent/types';
import { chatTexts } from './chat_texts';
import { createCommandRuleStore, type CommandRuleStore } from './command_rule_store';
import { routeRequest, routingStrategyStore } from '../routing';
import type { LocalOllamaState } from '../routing/types';
import { generateOnce } from '../providers/generate_once';
import { generateImage } from '../providers/image';
import { providerStore } from '../providers/store';
import type { Approvals } from './approvals';
import { runChatCommand } from './chat_commands';
import type { ChatList } from './chat_state';
import { downloadBlob } from './download';
import { mcpToolRuntime } from '../mcp/mcp_tools';
import type { SendDeps } from './send_request';

export interface ChatWorkspace extends AgentWorkspace {
  project(): ProjectFacts & { activeFile: string | null };
  localOllama(): LocalOllamaState;
  /** True in the code layout, whose chat bubble shows the selection context. */
  isCodeMode(): boolean;
  /** The workspace's scan: local status, connection check, model lists. */
  scanModels(): Promise<void>;
  /** Every file path of the open project, for "@" mentions. */
  filePaths(): string[];
  /** Opens HTML in the workspace's preview pane. */
  previewHtml(html: string): void;
  /** The project's semantic index: the prompt section for a request. */
  semanticSearch(projectPath: string, text: string): Promise<string>;
}

async function companionContext(path: string, body: unknown): Promise<string> {
  return (await companionJson<{ context?: string }>(path, { body }))?.context ?? '';
}

async function buildDeck(deck: unknown): Promise<Blob> {
  const res = await companionFetch('/api/generate/ppt', { body: deck });
  if (!res.ok) throw new Error(`HTTP error ${res.status}`);
  return res.blob();
}

export function productSendDeps(
  list: ChatList,
  setThinking: (on: boolean) => void,
  workspace: ChatWorkspace,
  approvals: Approvals,
  ruleStore: CommandRuleStore = createCommandRuleStore(),
): SendDeps {
  const { store } = list;
  // A command the project's rules allow runs without a question; any other asks, offering a rule.
  const approveCommand = async (question: ShellApprovalRequest): Promise<boolean> => {
    const project = workspace.project().path;
    const rules = await ruleStore.rulesFor(project).catch(() => []);
    if (allowedByRules(question.command, rules)) {
      list.post({ role: 'system', text: chatTexts.ruleAllowed(question.command) });
      return true;
    }
    return approvals.ask({
      kind: 'shell',
      ...question,
      ...(project && {
        suggestedRule: isDeniedCommand(question.command) ? '' : suggestedPrefix(question.command),
        rules,
        remember: (rule: string) => ruleStore.add(project, rule),
        forget: (rule: string) => ruleStore.remove(project, rule),
      }),
    });
  };
  const activeRecord = () => providerStore.get().activeRecord;
  return {
    list,
    setThinking,
    activeRecord,
    isContinuousMode: () => store.get().isContinuousMode,
    showsContextInBubble: () => workspace.isCodeMode(),
    readFile: (path) => commands.readFileContent(path),
    retrievalSwitches: () => ({ useWeb: store.get().useWebSearch, useMemory: store.get().useCollectiveMemory }),
    ragSearch: (body) => companionContext('/api/rag/search', body),
    semanticSearch: (path, text) => workspace.semanticSearch(path, text),
    loopContext: (body) => companionContext('/api/loop/context', body),
    project: () => workspace.project(),
    mcpTools: () => mcpToolRuntime.offeredTools(),
    runCommand: (text) =>
      runChatCommand(text, {
        post: (message) => void list.post(message),
        setThinking,
        activeRecord,
        generate: (record, prompt) => generateOnce(record, prompt, { use: 'slideDeck' }),
        generateImage,
        buildDeck,
        download: downloadBlob,
      }),
    route: (text, toolHint, hooks) => {
      const providers = providerStore.get();
      return routeRequest(
        {
          text,
          toolHint,
          activeRecord: providers.activeRecord,
          enabledAiConfigs: providers.enabledAiConfigs,
          swarmMode: store.get().isSwarmMode,
          availableModels: providers.availableModels,
          strategy: routingStrategyStore.get(),
          local: workspace.localOllama(),
        },
        {
          ...hooks,
          post: (message) => void list.post(message),
          appendToLast: (piece) => {
            const { messages, ids } = store.get();
            const last = messages.at(-1);
            if (last) list.update(ids[ids.length - 1], { ...last, text: last.text + piece });
          },
          setThinking: () => setThinking(true),
        },
      );
    },
    runAgent: (request, project, signal) =>
      runAgent(
        request,
        project,
        productAgentDeps({
          workspace,
          // A stopped run's late flag changes must not touch the request that follows it.
          chat: {
            post: (message) => list.post(message),
            update: (id, message) => list.update(id, message),
            setThinking: (on) => !signal.aborted && setThinking(on),
            setRunning: () => {},
          },
          approve: (question) => approveCommand(question),
          approveOutside: (question) => approvals.ask({ kind: 'outside', ...question }),
          callMcpTool: (name, args, callSignal) =>
            mcpToolRuntime.call(name, args, {
              approve: (question) => approvals.ask({ kind: 'mcp', ...question }),
              post: (text) => void list.post({ role: 'tool', text, toolName: name }),
              signal: callSignal,
            }),
        }),
        signal,
      ),
  };
}
