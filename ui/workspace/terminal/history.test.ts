import { addToHistory, stepDown, stepUp } from './history';

const fill = (n: number) => Array.from({ length: n }, (_, i) => `cmd ${i + 1}`).reduce(addToHistory, [] as readonly string[]);

describe('terminal history', () => {
  it.each<[string, readonly string[], string, readonly string[]]>([
    ['puts a command first', ['ls'], 'git status', ['git status', 'ls']],
    ['trims it', [], '  npm test  ', ['npm test']],
    ['keeps repeats', ['ls'], 'ls', ['ls', 'ls']],
    ['leaves out a blank command', ['ls'], '   ', ['ls']],
  ])('%s', (_name, before, command, after) => {
    expect(addToHistory(before, command)).toEqual(after);
  });

  it('after 51 commands the oldest is gone', () => {
    const history = fill(51);
    expect(history).toHaveLength(50);
    expect(history[0]).toBe('cmd 51');
    expect(history).not.toContain('cmd 1');
    expect(history.at(-1)).toBe('cmd 2');
  });

  it.each<[string, readonly string[], number, 'up' | 'down', string, number, string]>([
    ['Up on an empty history leaves the input', [], -1, 'up', 'half typed', -1, 'half typed'],
    ['Up from outside takes the newest', ['b', 'a'], -1, 'up', 'x', 0, 'b'],
    ['Up goes to older ones', ['b', 'a'], 0, 'up', 'b', 1, 'a'],
    ['Up stops at the oldest', ['b', 'a'], 1, 'up', 'a', 1, 'a'],
    ['Down goes to newer ones', ['c', 'b', 'a'], 2, 'down', 'a', 1, 'b'],
    ['Down from position 0 empties the input', ['b', 'a'], 0, 'down', 'b', -1, ''],
    ['Down outside the history empties the input', ['b'], -1, 'down', 'typed', -1, ''],
  ])('%s', (_name, history, position, key, input, nextPosition, nextInput) => {
    const step = key === 'up' ? stepUp(history, position, input) : stepDown(history, position);
    expect(step).toEqual({ position: nextPosition, input: nextInput });
  });
});
