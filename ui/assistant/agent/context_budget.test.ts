import { describe, expect, it } from 'vitest';
import type { ProviderRecord, WireMessage } from '../providers/types';
import { contextWindow, fitConversation, promptBudget, SHORTENED_TOOL_CHARS } from './context_budget';

const record = (provider: string, model: string): ProviderRecord => ({ provider, name: provider, baseUrl: '', model, apiKey: '' });

it.each([
  ['ollama', 'llama3.1:8b', 8192],
  ['groq', 'llama3-70b-8192', 8192],
  ['anthropic', 'claude-3-7-sonnet-20250219', 200000],
  ['openai', 'gpt-4o', 128000],
  ['gemini', 'gemini-1.5-pro', 1000000],
  ['openai', 'some-new-model', 32000],
])('%s %s has a window of %i tokens', (provider, model, window) => {
  expect(contextWindow(record(provider, model))).toBe(window);
});

it('leaves room for the answer', () => {
  expect(promptBudget(record('ollama', 'llama3'))).toBe(8192 - 2048);
});

const sys: WireMessage = { role: 'system', content: 'S'.repeat(700) }; // 200 tokens
const text = (role: 'user' | 'assistant', n: number, tag: string): WireMessage => ({ role, content: tag + 'x'.repeat(n * 35 - tag.length) }); // ~10n tokens
const call = (id: string): WireMessage => ({ role: 'assistant', content: '', tool_calls: [{ id, type: 'function', function: { name: 'read_file', arguments: '{}' } }] });
const result = (id: string, chars: number): WireMessage => ({ role: 'tool', tool_call_id: id, content: `R${id}` + 'r'.repeat(chars) });

describe('fitting a conversation', () => {
  const history = [text('user', 50, 'old-q1'), text('assistant', 50, 'old-a1'), text('user', 50, 'old-q2'), text('assistant', 50, 'old-a2')];
  const request = text('user', 20, 'NEWEST');

  it('changes nothing that fits', () => {
    const conversation = [sys, request];
    expect(fitConversation(conversation, 10000)).toMatchObject({ messages: conversation, shortened: 0, dropped: 0 });
  });

  it('shortens old tool results first, oldest first, and stops as soon as it fits', () => {
    const conversation = [sys, request, call('a'), result('a', 7000), call('b'), result('b', 7000)];
    const fitted = fitConversation(conversation, 2800);
    expect(fitted).toMatchObject({ shortened: 1, dropped: 0 });
    const first = fitted.messages[3].content as string;
    expect(first.startsWith('Ra' + 'r'.repeat(SHORTENED_TOOL_CHARS - 2) + '\n[... resultado anterior recortado')).toBe(true);
    expect(fitted.messages[5]).toBe(conversation[5]);
    expect(fitted.tokens).toBeLessThanOrEqual(2800);
  });

  it('then leaves out the oldest turns, never the system prompt, the newest request or the round being answered', () => {
    const conversation = [sys, ...history, request, call('a'), result('a', 500), call('b'), result('b', 500)];
    const fitted = fitConversation(conversation, 700);
    const kept = fitted.messages.map((m) => (typeof m.content === 'string' ? m.content.slice(0, 6) : ''));
    expect(fitted.messages[0]).toBe(sys);
    expect(kept).not.toContain('old-q1');
    expect(kept).toContain('NEWEST');
    expect(fitted.messages.at(-2)).toBe(conversation.at(-2));
    expect(fitted.messages.at(-1)).toBe(conversation.at(-1));
    // No tool result is left without the call that asked for it.
    fitted.messages.forEach((m, i) => {
      if (m.role === 'tool') expect(fitted.messages[i - 1].role === 'assistant' || fitted.messages[i - 1].role === 'tool').toBe(true);
    });
    expect(fitted.tokens).toBeLessThanOrEqual(700);
  });

  it('a 40-turn session with large tool results stays under an 8k window with the newest request intact', () => {
    const conversation: WireMessage[] = [sys];
    for (let turn = 0; turn < 40; turn++) conversation.push(text('user', 30, `q${turn}`), text('assistant', 60, `a${turn}`));
    conversation.push(request);
    for (let round = 0; round < 8; round++) conversation.push(call(`c${round}`), result(`c${round}`, 12000));
    const budget = promptBudget(record('ollama', 'llama3'));
    const fitted = fitConversation(conversation, budget);
    expect(fitted.tokens).toBeLessThanOrEqual(budget);
    expect(fitted.messages).toContain(request);
    expect(fitted.messages[0]).toBe(sys);
  });
});
