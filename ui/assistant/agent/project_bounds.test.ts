import { describe, expect, it } from 'vitest';
import { isInsideFolder, resolveLexically } from './project_bounds';

describe('isInsideFolder', () => {
  it.each([
    ['/home/ana/shop/src/a.ts', '/home/ana/shop', true],
    ['/home/ana/shop', '/home/ana/shop/', true],
    ['/home/ana/shop/./src//b/../a.ts', '/home/ana/shop', true],
    ['/home/ana/shop/../shop/a.ts', '/home/ana/shop', true],
    ['/home/ana/shop/../secrets.txt', '/home/ana/shop', false],
    ['/home/ana/shop/src/../../../../etc/passwd', '/home/ana/shop', false],
    ['/home/ana/shopping/list.txt', '/home/ana/shop', false],
    ['/etc/hosts', '/home/ana/shop', false],
    ['src/a.ts', '/home/ana/shop', false],
    ['/home/ana/shop/a.ts', '', false],
    ['/anything', '/', true],
  ])('%s in %s → %s', (path, folder, inside) => {
    expect(isInsideFolder(path, folder)).toBe(inside);
  });

  it('resolves dots and repeated separators without going above the root', () => {
    expect(resolveLexically('/a/./b//c/../../../..')).toBe('/');
    expect(resolveLexically('relative/x')).toBeNull();
  });
});
