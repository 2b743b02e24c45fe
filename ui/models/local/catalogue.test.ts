import { afterEach, describe, expect, it, vi } from 'vitest';
import type { MachineProfile } from '../../lib/types';
import { BUILT_IN_CATALOGUE, cardState, chooseCatalogue, hardwareMark, loadCatalogue, CATALOGUE_FETCH_FAILED } from './catalogue';

const profile = (recommended: string): MachineProfile => ({
  ram_gb: 8, cpu_name: 'CPU', cpu_cores: 4, os_name: 'Linux 6', is_apple_silicon: false,
  has_nvidia_gpu: false, gpu_name: 'Gráficos Integrados', recommended_category: recommended,
});

describe('choosing the catalogue', () => {
  const remote = [{ tag: 'mistral:7b', name: 'Mistral 7B', dev: 'Mistral', category: 'medium', cutoff: '2024', desc: 'd', size: '4.1 GB', req: '8GB RAM', badges: ['🏆 Top', 3] }];

  it('takes a usable remote list, keeping unknown categories and dropping entries without a tag', () => {
    const chosen = chooseCatalogue([...remote, { name: 'sin tag' }, { tag: 'x', category: 'huge' }]);
    expect(chosen.map((e) => e.tag)).toEqual(['mistral:7b', 'x']);
    expect(chosen[0].badges).toEqual(['🏆 Top']);
    expect(chosen[1].category).toBe('huge');
  });

  it.each([
    ['an empty array', []],
    ['an object', { models: remote }],
    ['a text', 'not json'],
    ['null', null],
    ['an array without usable entries', [{ name: 'x' }, 7]],
  ])('keeps the built-in list for %s', (_label, remoteValue) => {
    expect(chooseCatalogue(remoteValue)).toBe(BUILT_IN_CATALOGUE);
  });

  afterEach(() => vi.restoreAllMocks());
  it('keeps the built-in list and says so when the fetch fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await loadCatalogue(() => Promise.reject(new Error('offline')))).toBe(BUILT_IN_CATALOGUE);
    expect(warn).toHaveBeenCalledWith(CATALOGUE_FETCH_FAILED, expect.any(Error));
    expect((await loadCatalogue(() => Promise.resolve(remote)))[0].tag).toBe('mistral:7b');
  });

  it('lists the thirteen built-in models in order, four of them special or mini before medium', () => {
    expect(BUILT_IN_CATALOGUE.map((e) => e.tag)).toEqual([
      'deepseek-r1:1.5b', 'qwen2.5-coder:3b', 'llama3.2:3b', 'gemma4:e4b', 'phi4-mini', 'deepseek-r1:8b', 'qwen3:8b',
      'qwen2.5-coder:7b', 'gemma4:12b', 'phi4', 'nomic-embed-text', 'mxbai-embed-large', 'llava:7b',
    ]);
  });
});

describe('hardware marks', () => {
  it.each([
    ['mini', 'mini', '✨ Recomendado'],
    ['medium', 'mini', '⚠️ Puede ir lento'],
    ['medium', 'medium', '✨ Recomendado'],
    ['medium', 'max', '✨ Recomendado'],
    ['mini', 'max', '✨ Recomendado'],
    ['special', 'mini', ''],
    ['special', 'max', ''],
  ])('%s on a %s machine', (category, recommended, mark) => {
    expect(hardwareMark(category, profile(recommended))).toBe(mark);
  });
  it('marks nothing before the profile is known', () => {
    expect(hardwareMark('mini', null)).toBe('');
  });
});

describe('card states', () => {
  const ollama = { provider: 'ollama', model: 'qwen2.5-coder:7b' };
  it('counts another size of the same model as installed', () => {
    expect(cardState('qwen2.5-coder:3b', undefined, ['qwen2.5-coder:7b'], ollama)).toEqual({
      kind: 'installed', installedName: 'qwen2.5-coder:7b', active: true,
    });
  });
  it('shows a pull in progress, and a failed pull keeps its text at 0', () => {
    expect(cardState('phi4', { status: 'pulling 12%', percent: 12 }, [], ollama)).toMatchObject({ kind: 'pulling', percent: 12, failed: false });
    expect(cardState('phi4', { status: 'Error de descarga', percent: 0 }, [], ollama)).toMatchObject({ kind: 'pulling', failed: true });
  });
  it('is installed after a finished pull and free otherwise; active only for Ollama', () => {
    expect(cardState('phi4', { status: 'Completado ✅', percent: 100 }, [], { provider: 'openai', model: 'phi4' })).toEqual({
      kind: 'installed', installedName: 'phi4', active: false,
    });
    expect(cardState('llava:7b', undefined, ['phi4'], ollama)).toEqual({ kind: 'available' });
  });
});
