// Which shell commands the agent may run without asking: those starting with a prefix the user
// allowed for this project, as one plain command (no chaining, pipes, redirections or
// substitutions that could append something else), and never one on the deny list.

/** Commands that always ask, whatever the rules: they can wreck the machine or run fetched code. */
const DENIED: RegExp[] = [
  /(^|[\s;&|(])sudo(\s|$)/, // acting as root
  /(^|[\s;&|(])su(\s|$)/,
  /(^|[\s;&|(])doas(\s|$)/,
  /\brm\s+(-[a-zA-Z]*\s+)*-[a-zA-Z]*[rR][a-zA-Z]*\s+(-[a-zA-Z]*\s+)*(\/|~|\$HOME|\*)(\s|$)/, // rm -rf / ~ *
  /\b(curl|wget|fetch)\b[^|]*\|\s*(sudo\s+)?(ba|z|da|k|c|tc|fi)?sh\b/, // a download piped into a shell
  /\b(curl|wget)\b[^|]*\|\s*(python3?|perl|ruby|node)\b/,
  /\bdd\b.*\bof=\/dev\//, // writing to disks
  /\bmkfs(\.\w+)?\b/,
  />\s*\/dev\/(sd|nvme|hd|vd|mmcblk)/,
  /\b(shutdown|reboot|poweroff|halt)\b/,
  /\bchmod\s+(-[a-zA-Z]+\s+)*[0-7]*777\s+\/(\s|$)/,
  /:\(\)\s*\{\s*:\|:&\s*\};:/, // fork bomb
];

/** Characters that make one command line run more than the command it starts with. */
const SHELL_CONTROL = /[;&|<>`\n\r]|\$\(/;

export function isDeniedCommand(command: string): boolean {
  return DENIED.some((pattern) => pattern.test(command));
}

const words = (text: string) => text.trim().split(/\s+/).filter(Boolean);

/** The command starts with the rule's words, whole words only ("npm test" allows "npm test -- a", not "npm tests"). */
function startsWithRule(command: string, rule: string): boolean {
  const ruleWords = words(rule);
  const commandWords = words(command);
  return ruleWords.length > 0 && ruleWords.every((word, i) => commandWords[i] === word);
}

export function allowedByRules(command: string, rules: readonly string[]): boolean {
  if (isDeniedCommand(command) || SHELL_CONTROL.test(command)) return false;
  return rules.some((rule) => startsWithRule(command, rule));
}

/** The prefix the dialog offers to allow: the program and its first argument when it is a word ("npm test", "cargo build"). */
export function suggestedPrefix(command: string): string {
  const [program, first] = words(command.split(SHELL_CONTROL)[0] ?? '');
  if (!program) return '';
  return first && /^[\w:.@/-]+$/.test(first) && !first.startsWith('-') ? `${program} ${first}` : program;
}

/** A rule worth keeping: some words, none of them shell control. */
export function cleanRule(rule: string): string | null {
  const cleaned = words(rule).join(' ');
  return cleaned && !SHELL_CONTROL.test(cleaned) ? cleaned : null;
}
