import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { DragHandle } from './DragHandle';
import type { HandleKind } from './layout';

function setup(kind: HandleKind, size: number) {
  const onResize = vi.fn();
  render(<DragHandle kind={kind} size={size} onResize={onResize} label="resize" />);
  return { onResize, handle: screen.getByTestId(`${kind}-handle`) };
}

describe('drag handle', () => {
  it.each([
    ['bottom', 270, { clientY: 500 }, { clientY: 420 }, 350],
    ['bottom', 270, { clientY: 500 }, { clientY: 1500 }, 120],
    ['sidebar', 320, { clientX: 900 }, { clientX: 850 }, 370],
    ['sidebar', 320, { clientX: 900 }, { clientX: 0 }, 800],
  ] as const)('%s from %i: pointer %j → %j resizes to %i', (kind, size, down, move, next) => {
    const { onResize, handle } = setup(kind, size);
    fireEvent.pointerDown(handle, { pointerId: 1, ...down });
    fireEvent.pointerMove(handle, { pointerId: 1, ...move });
    expect(onResize).toHaveBeenLastCalledWith(next);
  });

  it('moving without a press, or after the release, does nothing', () => {
    const { onResize, handle } = setup('bottom', 270);
    fireEvent.pointerMove(handle, { pointerId: 1, clientY: 100 });
    fireEvent.pointerDown(handle, { pointerId: 1, clientY: 500 });
    fireEvent.pointerUp(handle, { pointerId: 1, clientY: 500 });
    fireEvent.pointerMove(handle, { pointerId: 1, clientY: 100 });
    expect(onResize).not.toHaveBeenCalled();
  });

  it.each([
    ['bottom', 'ArrowUp', 280],
    ['bottom', 'ArrowDown', 260],
    ['sidebar', 'ArrowLeft', 330],
    ['sidebar', 'ArrowRight', 310],
  ] as const)('%s handle: %s resizes to %i', (kind, key, next) => {
    const { onResize, handle } = setup(kind, kind === 'bottom' ? 270 : 320);
    expect(handle).toHaveAttribute('role', 'separator');
    fireEvent.keyDown(handle, { key });
    expect(onResize).toHaveBeenCalledWith(next);
  });
});
