import { useEffect, useRef } from 'react';
import { createDots, drawDotsFrame, type DotsKind } from './dots';
import { startFrameLoop } from './frame_loop';
import { createParticles, drawNetworkFrame, type Point } from './network';

export type BackdropKind = 'network' | DotsKind;

interface Props {
  kind: BackdropKind;
  /** Network backdrop only: the sign-in sequence's look. Changing it starts afresh. */
  boot?: boolean;
}

/**
 * A full-window animated canvas behind an account screen. It moves once the screen has painted and
 * only while the window is shown and focused; everything stops when it unmounts.
 */
export function Backdrop({ kind, boot = false }: Props) {
  const canvasRef = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext('2d');
    if (!canvas || !ctx) return;

    const fit = () => {
      canvas.width = window.innerWidth;
      canvas.height = window.innerHeight;
    };
    fit();

    const pointer: Point = { x: canvas.width / 2, y: canvas.height / 2 };
    const onPointerMove = (e: PointerEvent) => {
      pointer.x = e.clientX;
      pointer.y = e.clientY;
    };

    let draw: () => void;
    if (kind === 'network') {
      const particles = createParticles(canvas.width, canvas.height);
      draw = () => drawNetworkFrame(ctx, particles, pointer, canvas.width, canvas.height, boot);
      window.addEventListener('pointermove', onPointerMove);
    } else {
      const dots = createDots(kind, canvas.width, canvas.height);
      draw = () => drawDotsFrame(ctx, kind, dots, canvas.width, canvas.height);
    }
    window.addEventListener('resize', fit);

    const stop = startFrameLoop(draw);

    return () => {
      stop();
      window.removeEventListener('resize', fit);
      window.removeEventListener('pointermove', onPointerMove);
    };
  }, [kind, boot]);

  return <canvas ref={canvasRef} className="kelt-backdrop" data-backdrop={kind} aria-hidden="true" />;
}
