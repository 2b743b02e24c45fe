// The per-project command rules ("always allow commands starting with …"), kept in the product's
// own configuration folder in the user's home, never in the project.
import { commands } from '../../lib/bridge';
import { pathInFolder } from '../../workspace/session/texts';
import { cleanRule } from '../agent/command_rules';

interface RulesFile {
  projects: Record<string, string[]>;
}

export interface CommandRuleStore {
  rulesFor(projectPath: string): Promise<string[]>;
  add(projectPath: string, rule: string): Promise<void>;
  remove(projectPath: string, rule: string): Promise<void>;
}

export interface RuleFileHost {
  getHomeDir(): Promise<string>;
  readFileContent(path: string): Promise<string>;
  saveFileContent(path: string, content: string): Promise<unknown>;
}

function parse(text: string): RulesFile {
  try {
    const value = JSON.parse(text) as { projects?: unknown };
    const projects: Record<string, string[]> = {};
    if (value && typeof value.projects === 'object' && value.projects !== null)
      for (const [path, list] of Object.entries(value.projects as Record<string, unknown>))
        if (Array.isArray(list)) projects[path] = list.flatMap((rule) => (typeof rule === 'string' && cleanRule(rule)) || []);
    return { projects };
  } catch {
    return { projects: {} };
  }
}

export function createCommandRuleStore(host: RuleFileHost = commands): CommandRuleStore {
  let file: Promise<string> | null = null;
  const path = () => (file ??= host.getHomeDir().then((home) => pathInFolder(home, '.quillfencode/command_rules.json')));
  const read = async (): Promise<RulesFile> => parse(await host.readFileContent(await path()).catch(() => ''));
  // Changes go one after another, so two quick answers never overwrite each other.
  let queue: Promise<unknown> = Promise.resolve();
  const change = (edit: (rules: string[]) => string[], projectPath: string) => {
    const next = queue.then(async () => {
      const rules = await read();
      const updated = edit(rules.projects[projectPath] ?? []);
      if (updated.length) rules.projects[projectPath] = updated;
      else delete rules.projects[projectPath];
      await host.saveFileContent(await path(), `${JSON.stringify(rules, null, 2)}\n`);
    });
    queue = next.catch(() => {});
    return next;
  };

  return {
    async rulesFor(projectPath) {
      if (!projectPath) return [];
      return (await read()).projects[projectPath] ?? [];
    },
    add(projectPath, rule) {
      const cleaned = cleanRule(rule);
      if (!projectPath || !cleaned) return Promise.resolve();
      return change((rules) => (rules.includes(cleaned) ? rules : [...rules, cleaned]), projectPath);
    },
    remove(projectPath, rule) {
      return change((rules) => rules.filter((r) => r !== rule), projectPath);
    },
  };
}
