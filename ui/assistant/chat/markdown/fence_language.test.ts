import { fenceLanguage } from './fence_language';

describe('fenceLanguage', () => {
  it.each([
    ['ts', 'tsx'],
    ['TypeScript', 'tsx'],
    ['javascript', 'jsx'],
    ['python', 'python'],
    ['py', 'python'],
    ['c++', 'cpp'],
    ['C#', 'cpp'],
    ['rust title="main.rs"', 'rust'],
    ['yml', 'yaml'],
    ['bash', null],
    ['text', null],
    ['', null],
    [undefined, null],
  ])('%j -> %j', (info, language) => {
    expect(fenceLanguage(info)).toBe(language);
  });
});
