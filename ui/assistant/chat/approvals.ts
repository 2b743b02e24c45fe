// The agent's questions to the user (a shell command, a path outside the project), one at a
// time: the dialog shows the pending one and answers it.
import type { OutsideApprovalRequest, ShellApprovalRequest } from '../agent/types';
import type { McpApprovalRequest } from '../mcp/mcp_tools';
import { createStore, type Store } from '../providers/store';

/** What the shell question offers besides yes and no: the project's rules for commands. */
export interface CommandRuleOptions {
  /** Prefix offered for "always allow"; empty when the command must always ask. */
  suggestedRule: string;
  rules: string[];
  remember(rule: string): Promise<void>;
  forget(rule: string): Promise<void>;
}

export type ApprovalQuestion =
  | ({ kind: 'shell' } & ShellApprovalRequest & Partial<CommandRuleOptions>)
  | ({ kind: 'outside' } & OutsideApprovalRequest)
  | ({ kind: 'mcp' } & McpApprovalRequest);

export interface PendingApproval {
  question: ApprovalQuestion | null;
}

export interface Approvals {
  store: Store<PendingApproval>;
  ask(question: ApprovalQuestion): Promise<boolean>;
  answer(yes: boolean): void;
  /** A stopped request leaves no question open. */
  declineAll(): void;
}

export function createApprovals(): Approvals {
  const store = createStore<PendingApproval>({ question: null });
  const waiting: { question: ApprovalQuestion; resolve: (yes: boolean) => void }[] = [];

  const showNext = () => store.set({ question: waiting[0]?.question ?? null });

  return {
    store,
    ask(question) {
      return new Promise<boolean>((resolve) => {
        waiting.push({ question, resolve });
        if (waiting.length === 1) showNext();
      });
    },
    answer(yes) {
      const current = waiting.shift();
      current?.resolve(yes);
      showNext();
    },
    declineAll() {
      for (const item of waiting.splice(0)) item.resolve(false);
      showNext();
    },
  };
}
