// A resize handle: pointer drag (captured, so fast moves stay on it) and arrow keys.
import { useRef, type KeyboardEvent, type PointerEvent } from 'react';
import { BOTTOM_LIMITS, dragBottomHeight, dragSidebarWidth, keyResize, SIDEBAR_LIMITS, type HandleKind } from './layout';

interface DragHandleProps {
  kind: HandleKind;
  size: number;
  onResize(size: number): void;
  label: string;
}

export function DragHandle({ kind, size, onResize, label }: DragHandleProps) {
  const start = useRef<{ pointer: number; size: number } | null>(null);
  const limits = kind === 'bottom' ? BOTTOM_LIMITS : SIDEBAR_LIMITS;

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    start.current = { pointer: kind === 'bottom' ? event.clientY : event.clientX, size };
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const from = start.current;
    if (!from) return;
    onResize(
      kind === 'bottom'
        ? dragBottomHeight(from.size, from.pointer, event.clientY)
        : dragSidebarWidth(from.size, from.pointer, event.clientX),
    );
  };
  const onPointerEnd = (event: PointerEvent<HTMLDivElement>) => {
    start.current = null;
    if (event.currentTarget.hasPointerCapture?.(event.pointerId)) event.currentTarget.releasePointerCapture(event.pointerId);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const next = keyResize(kind, size, event.key);
    if (next === null) return;
    event.preventDefault();
    onResize(next);
  };

  return (
    <div
      className={`kw-handle kw-handle-${kind}`}
      role="separator"
      tabIndex={0}
      aria-label={label}
      aria-orientation={kind === 'bottom' ? 'horizontal' : 'vertical'}
      aria-valuenow={size}
      aria-valuemin={limits.min}
      aria-valuemax={limits.max}
      data-testid={`${kind}-handle`}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerEnd}
      onPointerCancel={onPointerEnd}
      onKeyDown={onKeyDown}
    />
  );
}
