import { describe, expect, it } from 'vitest';
import { modelLabel } from './model_labels';

describe('model labels', () => {
  it.each([
    ['o1-preview', '🧠 Razonamiento Complejo'],
    ['GPT-4o', '👁️ Multimodal Experto'],
    ['gpt-4o-mini', '⚡ Rápido y Versátil'],
    ['claude-3.5-sonnet-latest', '💻 Maestro del Código'],
    ['claude-3-haiku', '⚡ Ultra Rápido'],
    ['gemini-exp-1206', '🧠 Contexto Infinito (1M-2M)'],
    ['llama3.1:8b', '🦙 Open Source Premium'],
    ['llama3:latest', '🦙 Código Abierto Rápido'],
    ['qwen2.5-coder:7b', '💻 Código Asombroso'],
    ['qwen2:7b', '🐲 Oriental Potente'],
    ['nomic-embed-text', '🧩 Embeddings Vectoriales'],
    ['mxbai-large', '🧩 Embeddings Vectoriales'],
    ['phi3', '🔬 Micro-Modelo Eficiente'],
    ['deepseek-coder-v2', '💻 Dev IA Local'],
    ['tinyllama', '🌐 Propósito General'],
  ])('%s → %s', (model, label) => {
    expect(modelLabel(model)).toBe(label);
  });
});
