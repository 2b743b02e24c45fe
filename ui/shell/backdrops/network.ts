// The network backdrop of the login and forgotten-password screens: particles that drift, flee
// the pointer and link up with their neighbours. Plain data and functions; the canvas is elsewhere.

export type Random = () => number;

export interface Particle {
  x: number;
  y: number;
  r: number;
  vx: number;
  vy: number;
}

export interface Point {
  x: number;
  y: number;
}

export const REPULSION_RADIUS = 120;
export const REPULSION_STRENGTH = 5;
export const BOOT_SPEED = 8;
export const BOOT_PULL = 0.02;
export const LINE_ALPHA_SCALE = 20000;

export const NETWORK_COLOURS = {
  fill: 'rgba(2, 6, 23, 1)',
  bootFill: 'rgba(2, 6, 23, 0.3)',
  particle: 'rgba(168, 85, 247, 0.8)',
  bootParticle: 'rgba(56, 189, 248, 0.9)',
  line: [99, 102, 241] as const,
  bootLine: [56, 189, 248] as const,
};

const uniform = (rand: Random, lo: number, hi: number) => lo + rand() * (hi - lo);

export function particleCount(width: number, height: number): number {
  return Math.max(0, Math.floor((width * height) / 10000));
}

export function createParticles(width: number, height: number, rand: Random = Math.random): Particle[] {
  const particles: Particle[] = [];
  for (let i = particleCount(width, height); i > 0; i--) {
    const r = uniform(rand, 1, 3);
    particles.push({
      r,
      x: uniform(rand, 2 * r, width),
      y: uniform(rand, 2 * r, height),
      vx: uniform(rand, -0.6, 0.6),
      vy: uniform(rand, -0.6, 0.6),
    });
  }
  return particles;
}

/** One frame of motion for one particle, in place. */
export function stepParticle(p: Particle, pointer: Point, width: number, height: number, boot: boolean): void {
  if (p.x < 0 || p.x > width) p.vx = -p.vx;
  if (p.y < 0 || p.y > height) p.vy = -p.vy;
  const dx = p.x - pointer.x;
  const dy = p.y - pointer.y;
  const d = Math.hypot(dx, dy);
  if (d < REPULSION_RADIUS && d > 0) {
    const push = (REPULSION_STRENGTH * (REPULSION_RADIUS - d)) / REPULSION_RADIUS;
    p.x += (dx / d) * push;
    p.y += (dy / d) * push;
  }
  const speed = boot ? BOOT_SPEED : 1;
  p.x += p.vx * speed;
  p.y += p.vy * speed;
  if (boot) {
    p.x += (width / 2 - p.x) * BOOT_PULL;
    p.y += (height / 2 - p.y) * BOOT_PULL;
  }
}

/** Squared distance under which two particles are joined. */
export function linkThreshold(width: number, height: number): number {
  return (width / 7) * (height / 7);
}

/** Alpha of the line between two particles at squared distance s; 0 or less draws nothing. */
export function lineAlpha(squaredDistance: number): number {
  return 1 - squaredDistance / LINE_ALPHA_SCALE;
}

export function drawNetworkFrame(
  ctx: CanvasRenderingContext2D,
  particles: Particle[],
  pointer: Point,
  width: number,
  height: number,
  boot: boolean,
): void {
  ctx.fillStyle = boot ? NETWORK_COLOURS.bootFill : NETWORK_COLOURS.fill;
  ctx.fillRect(0, 0, width, height);
  ctx.fillStyle = boot ? NETWORK_COLOURS.bootParticle : NETWORK_COLOURS.particle;
  for (const p of particles) {
    stepParticle(p, pointer, width, height, boot);
    ctx.beginPath();
    ctx.arc(p.x, p.y, p.r, 0, Math.PI * 2);
    ctx.fill();
  }
  const threshold = linkThreshold(width, height);
  const [r, g, b] = boot ? NETWORK_COLOURS.bootLine : NETWORK_COLOURS.line;
  ctx.lineWidth = boot ? 2 : 1;
  for (let i = 0; i < particles.length; i++) {
    for (let j = i + 1; j < particles.length; j++) {
      const dx = particles[i].x - particles[j].x;
      const dy = particles[i].y - particles[j].y;
      const s = dx * dx + dy * dy;
      if (s >= threshold) continue;
      const alpha = lineAlpha(s);
      if (alpha <= 0) continue;
      ctx.strokeStyle = `rgba(${r}, ${g}, ${b}, ${alpha})`;
      ctx.beginPath();
      ctx.moveTo(particles[i].x, particles[i].y);
      ctx.lineTo(particles[j].x, particles[j].y);
      ctx.stroke();
    }
  }
}
