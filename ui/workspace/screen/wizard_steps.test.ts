import { stepAfterChoice, stepAfterDetect, type WizardChoice, type WizardStep } from './wizard_steps';

describe('stepAfterDetect', () => {
  it.each<[string, Parameters<typeof stepAfterDetect>[0], WizardStep]>([
    ['Ollama with a model', { status: 'online', models: ['qwen2.5-coder:7b'] }, 'tour'],
    ['Ollama without models', { status: 'online', models: [] }, 'choose'],
    ['no Ollama', { status: 'offline', models: [] }, 'choose'],
  ])('%s → %s', (_name, probe, expected) => {
    expect(stepAfterDetect(probe)).toBe(expected);
  });
});

describe('stepAfterChoice', () => {
  it.each<[WizardStep, WizardChoice, WizardStep]>([
    ['choose', 'local', 'install'],
    ['choose', 'cloud', 'tour'],
    ['install', 'installed', 'tour'],
    ['choose', 'installed', 'choose'],
    ['detect', 'cloud', 'detect'],
    ['tour', 'local', 'tour'],
  ])('%s + %s → %s', (step, choice, expected) => {
    expect(stepAfterChoice(step, choice)).toBe(expected);
  });
});
