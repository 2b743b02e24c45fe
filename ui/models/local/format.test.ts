import { describe, expect, it } from 'vitest';
import { dateText, fileSizeText, matchScannedFile, ollamaSizeText, paramCountText, quantizationFromName, servedSizeText } from './format';

describe('size texts', () => {
  it.each([
    [4_700_000_000, '4.7 GB', '4.7 GB', '4.7 GB'],
    [1_000_000_000, '1000 MB', '1000 MB', '1000 MB'],
    [274_000_000, '274 MB', '274 MB', '274 MB'],
    [900_000, '?', '1 MB', '1 MB'],
    [0, '?', '', '0 MB'],
  ])('%d bytes', (bytes, ollama, served, file) => {
    expect([ollamaSizeText(bytes), servedSizeText(bytes), fileSizeText(bytes)]).toEqual([ollama, served, file]);
  });
});

describe('quantization from a file name', () => {
  it.each([
    ['Qwen2.5-Coder-7B-Instruct-q4_k_m.gguf', 'Q4_K_M'],
    ['mistral-7b.Q5_K_S.gguf', 'Q5_K_S'],
    ['tiny-Q8.gguf', 'Q8'],
    ['phi-2.F16.gguf', 'F16'],
    ['model-f32.gguf', 'F32'],
    ['model-4bit.gguf', '4BIT'],
    ['llama-plain.gguf', ''],
  ])('%s', (name, quant) => expect(quantizationFromName(name)).toBe(quant));
});

describe('parameter counts and dates', () => {
  it.each([
    [8_030_261_248, '8.0B'],
    [350_000_000, '350M'],
    ['7.6B', '7.6B'],
    [undefined, ''],
  ])('%s', (value, text) => expect(paramCountText(value)).toBe(text));

  it('reads dates in the Spanish of Spain, and keeps what it cannot read', () => {
    expect(dateText('2025-01-21T10:00:00Z')).toMatch(/^21 ene\.? 2025$/);
    expect(dateText('')).toBe('Desconocida');
    expect(dateText('ayer por la tarde')).toBe('ayer por l');
  });
});

describe('matching a listed model to a scanned file', () => {
  const files = [
    { path: '/m/other/llama-3-8b.Q8_0.gguf', filename: 'llama-3-8b.Q8_0.gguf' },
    { path: '/m/lmstudio-community/Qwen2.5-Coder-7B-GGUF/qwen2.5-coder-7b-q4_k_m.gguf', filename: 'qwen2.5-coder-7b-q4_k_m.gguf' },
  ];
  it('uses the last part of the id, ignoring case and punctuation', () => {
    expect(matchScannedFile('lmstudio-community/Qwen2.5-Coder-7B', files)).toBe(files[1]);
    expect(matchScannedFile('Llama-3-8B', files)).toBe(files[0]);
  });
  it('finds nothing for an id no file holds', () => {
    expect(matchScannedFile('mistral-nemo', files)).toBeUndefined();
  });
});
