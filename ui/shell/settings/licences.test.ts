import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { BUNDLED_LICENCES } from './licences';

const uiRoot = join(dirname(fileURLToPath(import.meta.url)), '../..');
const readJson = (path: string) => JSON.parse(readFileSync(path, 'utf8')) as Record<string, unknown>;

describe('bundled licence list', () => {
  it('names exactly the dependencies of package.json, in its order', () => {
    const deps = Object.keys(readJson(join(uiRoot, 'package.json')).dependencies as object);
    expect(BUNDLED_LICENCES.map((entry) => entry.name)).toEqual(deps);
  });

  it('gives each library the licence its installed package declares', () => {
    for (const { name, licence } of BUNDLED_LICENCES) {
      const declared = readJson(join(uiRoot, 'node_modules', name, 'package.json')).license;
      expect({ name, licence }).toEqual({ name, licence: declared });
    }
  });
});
