// The three simpler backdrops: drifting, rising and falling dots.
import type { Random } from './network';

export type DotsKind = 'drifting' | 'rising' | 'falling';

export interface DotsConfig {
  count: number;
  fill: string;
  colour: string;
}

export const DOTS: Record<DotsKind, DotsConfig> = {
  drifting: { count: 150, fill: 'rgba(2, 6, 23, 0.2)', colour: 'rgba(255, 255, 255, 0.5)' },
  rising: { count: 100, fill: 'rgba(2, 6, 23, 0.3)', colour: 'rgba(168, 85, 247, 0.8)' },
  falling: { count: 100, fill: 'rgba(2, 6, 23, 0.3)', colour: 'rgba(56, 189, 248, 0.8)' },
};

export interface Dot {
  x: number;
  y: number;
  r: number;
  vx: number;
  vy: number;
}

const uniform = (rand: Random, lo: number, hi: number) => lo + rand() * (hi - lo);

export function createDots(kind: DotsKind, width: number, height: number, rand: Random = Math.random): Dot[] {
  const dots: Dot[] = [];
  for (let i = 0; i < DOTS[kind].count; i++) {
    const r = uniform(rand, 1, 3);
    const x = rand() * width;
    const y = rand() * height;
    if (kind === 'drifting') {
      dots.push({ x, y, r, vx: uniform(rand, -0.5, 0.5), vy: uniform(rand, -0.5, 0.5) });
    } else {
      const speed = uniform(rand, 0.5, 2.5);
      dots.push({ x, y, r, vx: 0, vy: kind === 'rising' ? -speed : speed });
    }
  }
  return dots;
}

/** One frame of motion for one dot, in place. */
export function stepDot(kind: DotsKind, dot: Dot, width: number, height: number): void {
  dot.x += dot.vx;
  dot.y += dot.vy;
  if (kind === 'drifting') {
    if (dot.x < 0 || dot.x > width) dot.vx = -dot.vx;
    if (dot.y < 0 || dot.y > height) dot.vy = -dot.vy;
  } else if (kind === 'rising' && dot.y < 0) {
    dot.y = height;
  } else if (kind === 'falling' && dot.y > height) {
    dot.y = 0;
  }
}

export function drawDotsFrame(ctx: CanvasRenderingContext2D, kind: DotsKind, dots: Dot[], width: number, height: number): void {
  ctx.fillStyle = DOTS[kind].fill;
  ctx.fillRect(0, 0, width, height);
  ctx.fillStyle = DOTS[kind].colour;
  for (const dot of dots) {
    stepDot(kind, dot, width, height);
    ctx.beginPath();
    ctx.arc(dot.x, dot.y, dot.r, 0, Math.PI * 2);
    ctx.fill();
  }
}
