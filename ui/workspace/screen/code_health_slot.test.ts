import { describe, expect, it } from 'vitest';
import { createCodeHealthSlot } from './code_health_slot';
import { DEFAULT_LAYOUT } from './layout';
import { createScreenStore, initialScreenState } from './screen_store';

describe('Code Health auto-fix', () => {
  const issue = { severity: 'critical' as const, line: 4, message: 'Bucle sin salida', fix: 'Añade una condición de parada' };

  function slot(activeFile: string | null) {
    const store = createScreenStore(initialScreenState({ mode: 'code', layout: DEFAULT_LAYOUT, theme: 'dark', wizardOpen: false }));
    const sent: [string, string][] = [];
    const health = createCodeHealthSlot({
      store,
      activeFile: () => activeFile,
      editorContent: () => '',
      send: async (text, hint) => void sent.push([text, hint]),
    });
    return { store, sent, health };
  }

  it('opens the chat at 400 pixels and asks the agent for the fix with the replace tool', () => {
    const { store, sent, health } = slot('/home/ana/app/src/loop.ts');
    health.onAutoFix(issue);
    expect(store.get()).toMatchObject({ mode: 'ai', sidebarWidth: 400 });
    expect(sent).toEqual([['Por favor arregla esto en el archivo /home/ana/app/src/loop.ts:\nBucle sin salida', 'replace_in_file']]);
  });

  it('does nothing once no file is active', () => {
    const { store, sent, health } = slot(null);
    health.onAutoFix(issue);
    expect(store.get().mode).toBe('code');
    expect(sent).toEqual([]);
  });
});
