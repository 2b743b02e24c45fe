import { describe, expect, it, vi } from 'vitest';
import { DEFAULT_LAYOUT } from './layout';
import { modeFromState } from './modes';
import {
  closePreview,
  createScreenStore,
  initialScreenState,
  openPreview,
  setMode,
  showBottomTab,
  showPreviewHtml,
  toggleBottom,
  type ScreenState,
} from './screen_store';

const start = () => initialScreenState({ mode: 'ai', layout: DEFAULT_LAYOUT, theme: 'dark', wizardOpen: false });

describe('screen store', () => {
  it.each<[string, (s: ScreenState) => ScreenState, boolean]>([
    ['toggling the bottom panel', toggleBottom, true],
    ['resizing the sidebar', (s) => ({ ...s, sidebarWidth: 500 }), true],
    ['resizing the bottom panel', (s) => ({ ...s, bottom: { ...s.bottom, height: 300 } }), true],
    ['switching its tab', (s) => ({ ...s, bottom: { ...s.bottom, tab: 'git' } }), false],
    ['changing mode', setMode('code'), false],
    ['opening the palette', (s) => ({ ...s, paletteOpen: true }), false],
  ])('%s stores the layout: %s', (_case, change, stored) => {
    const onLayout = vi.fn();
    const store = createScreenStore(start(), onLayout);
    store.update(change);
    expect(onLayout).toHaveBeenCalledTimes(stored ? 1 : 0);
  });

  it('hands the new sizes to the layout listener', () => {
    const onLayout = vi.fn();
    const store = createScreenStore(start(), onLayout);
    store.update(toggleBottom);
    expect(onLayout).toHaveBeenCalledWith({ ...DEFAULT_LAYOUT, bottomShown: false });
  });

  it.each([
    ['http://127.0.0.1:1420', true],
    ['   ', false],
    ['', false],
  ])('Run with address %j opens the preview: %s', (address, open) => {
    const s = start();
    expect(openPreview({ ...s, preview: { ...s.preview, address } }).preview.open).toBe(open);
  });

  it('closing the preview keeps its address', () => {
    const opened = openPreview(start());
    expect(closePreview(opened).preview).toEqual({ ...opened.preview, open: false });
  });

  it('generated HTML opens the pane in the code layout', () => {
    const shown = showPreviewHtml('<p>hola</p>')(start());
    expect([shown.mode, shown.preview.open, shown.preview.html]).toEqual(['code', true, '<p>hola</p>']);
  });

  it.each(['terminal', 'git'] as const)('showing the %s tab opens the hidden panel in code mode', (tab) => {
    const hidden = toggleBottom(start());
    const next = showBottomTab(tab)(hidden);
    expect([next.mode, next.bottom.shown, next.bottom.tab]).toEqual(['code', true, tab]);
  });

  it.each([
    [{ mode: 'code' }, 'code'],
    [{ mode: 'docs' }, 'docs'],
    [{ mode: 'nonsense' }, 'ai'],
    [null, 'ai'],
    [undefined, 'ai'],
    ['code', 'ai'],
  ])('navigation state %j starts in mode %s', (state, mode) => {
    expect(modeFromState(state)).toBe(mode);
  });
});
