import { describe, expect, it } from 'vitest';
import { STORAGE_KEYS } from '../../lib/storage_keys';
import { DEFAULT_LAYOUT, dragBottomHeight, dragSidebarWidth, keyResize, loadLayout, parseLayout, saveLayout } from './layout';

describe('dragging the bottom handle', () => {
  it.each([
    [270, 500, 400, 370], // up 100 px grows
    [270, 500, 600, 170], // down 100 px shrinks
    [270, 500, 0, 600], // far up stops at the maximum
    [270, 500, 900, 120], // far down stops at the minimum
    [120, 10, 10, 120],
  ])('start %i, pointer %i → %i gives %i', (start, from, to, height) => {
    expect(dragBottomHeight(start, from, to)).toBe(height);
  });
});

describe('dragging the sidebar handle', () => {
  it.each([
    [320, 1000, 900, 420], // left 100 px grows
    [320, 1000, 1050, 270], // right 50 px shrinks
    [320, 1000, 0, 800],
    [320, 1000, 1500, 250],
  ])('start %i, pointer %i → %i gives %i', (start, from, to, width) => {
    expect(dragSidebarWidth(start, from, to)).toBe(width);
  });
});

describe('arrow keys on a handle', () => {
  it.each([
    ['bottom', 270, 'ArrowUp', 280],
    ['bottom', 270, 'ArrowDown', 260],
    ['bottom', 600, 'ArrowUp', 600],
    ['bottom', 125, 'ArrowDown', 120],
    ['bottom', 270, 'ArrowLeft', null],
    ['sidebar', 320, 'ArrowLeft', 330],
    ['sidebar', 320, 'ArrowRight', 310],
    ['sidebar', 800, 'ArrowLeft', 800],
    ['sidebar', 320, 'ArrowUp', null],
  ] as const)('%s at %i, %s → %s', (kind, size, key, next) => {
    expect(keyResize(kind, size, key)).toBe(next);
  });
});

describe('the stored layout', () => {
  it.each([
    ['nothing stored', null, DEFAULT_LAYOUT],
    ['not JSON', '{oops', DEFAULT_LAYOUT],
    ['an array', '[1,2]', DEFAULT_LAYOUT],
    ['a number', '42', DEFAULT_LAYOUT],
    ['wrong field types', '{"bottomHeight":"300","bottomShown":"no","sidebarWidth":null}', DEFAULT_LAYOUT],
    ['out of range', '{"bottomHeight":5000,"bottomShown":false,"sidebarWidth":10}', { bottomHeight: 600, bottomShown: false, sidebarWidth: 250 }],
    ['valid', '{"bottomHeight":300,"bottomShown":false,"sidebarWidth":500}', { bottomHeight: 300, bottomShown: false, sidebarWidth: 500 }],
    ['partly valid', '{"sidebarWidth":400}', { ...DEFAULT_LAYOUT, sidebarWidth: 400 }],
  ])('%s', (_case, raw, layout) => {
    expect(parseLayout(raw)).toEqual(layout);
  });

  it('is read back after a save', () => {
    const layout = { bottomHeight: 333, bottomShown: false, sidebarWidth: 444 };
    saveLayout(layout);
    expect(JSON.parse(localStorage.getItem(STORAGE_KEYS.layout)!)).toEqual(layout);
    expect(loadLayout()).toEqual(layout);
  });
});
