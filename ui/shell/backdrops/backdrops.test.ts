import { describe, expect, it } from 'vitest';
import { createDots, DOTS, stepDot } from './dots';
import { createParticles, lineAlpha, linkThreshold, particleCount, stepParticle, type Particle } from './network';

// Deterministic sequence in [0, 1) so that bounds can be checked at both ends.
function sequence(values: number[]) {
  let i = 0;
  return () => values[i++ % values.length];
}

describe('network backdrop', () => {
  it.each([
    [1920, 1080, 207],
    [800, 600, 48],
    [99, 100, 0],
    [100, 100, 1],
  ])('%ix%i has %i particles', (w, h, n) => {
    expect(particleCount(w, h)).toBe(n);
    expect(createParticles(w, h)).toHaveLength(n);
  });

  it('draws radius, position and velocity from their ranges', () => {
    for (const rand of [sequence([0]), sequence([0.999999])]) {
      for (const p of createParticles(400, 300, rand)) {
        expect(p.r).toBeGreaterThanOrEqual(1);
        expect(p.r).toBeLessThan(3);
        expect(p.x).toBeGreaterThanOrEqual(2 * p.r);
        expect(p.x).toBeLessThan(400);
        expect(p.y).toBeGreaterThanOrEqual(2 * p.r);
        expect(p.y).toBeLessThan(300);
        for (const v of [p.vx, p.vy]) {
          expect(v).toBeGreaterThanOrEqual(-0.6);
          expect(v).toBeLessThan(0.6);
        }
      }
    }
  });

  it.each([
    [0, 1],
    [10000, 0.5],
    [20000, 0],
    [30000, -0.5],
  ])('line alpha at squared distance %i is %f', (s, alpha) => {
    expect(lineAlpha(s)).toBeCloseTo(alpha);
  });

  it('links pairs closer than (width/7)*(height/7)', () => {
    expect(linkThreshold(700, 1400)).toBe(20000);
  });

  const particle = (over: Partial<Particle>): Particle => ({ x: 500, y: 500, r: 2, vx: 0.5, vy: -0.5, ...over });
  const far = { x: -1000, y: -1000 };

  it.each([
    ['normal motion', particle({}), far, false, { x: 500.5, y: 499.5 }],
    ['boot motion is eight times faster and pulled 2% to the centre', particle({}), far, true,
      { x: 504 + (400 - 504) * 0.02, y: 496 + (300 - 496) * 0.02 }],
    ['outside the right edge turns back', particle({ x: 801 }), far, false, { x: 800.5, y: 499.5 }],
    ['outside the top edge turns back', particle({ y: -1 }), far, false, { x: 500.5, y: -0.5 }],
    ['pushed away from a pointer 60 px to its left by 2.5 px', particle({ vx: 0, vy: 0 }), { x: 440, y: 500 }, false,
      { x: 502.5, y: 500 }],
    ['not pushed at the disc edge', particle({ vx: 0, vy: 0 }), { x: 380, y: 500 }, false, { x: 500, y: 500 }],
  ])('%s', (_name, p, pointer, boot, expected) => {
    stepParticle(p, pointer, 800, 600, boot);
    expect(p.x).toBeCloseTo(expected.x);
    expect(p.y).toBeCloseTo(expected.y);
  });
});

describe('dot backdrops', () => {
  it.each([
    ['drifting', 150],
    ['rising', 100],
    ['falling', 100],
  ] as const)('%s has %i dots', (kind, n) => {
    expect(DOTS[kind].count).toBe(n);
    expect(createDots(kind, 640, 480)).toHaveLength(n);
  });

  it.each([
    ['drifting', -0.5, 0.5],
    ['rising', -2.5, -0.5],
    ['falling', 0.5, 2.5],
  ] as const)('%s vertical speed lies in [%f, %f]', (kind, lo, hi) => {
    for (const rand of [sequence([0]), sequence([0.999999])]) {
      for (const d of createDots(kind, 640, 480, rand)) {
        expect(d.r).toBeGreaterThanOrEqual(1);
        expect(d.r).toBeLessThan(3);
        expect(d.vy).toBeGreaterThanOrEqual(Math.min(lo, hi));
        expect(d.vy).toBeLessThanOrEqual(Math.max(lo, hi));
        if (kind !== 'drifting') expect(d.vx).toBe(0);
      }
    }
  });

  it.each([
    ['rising', { x: 10, y: 0.5, r: 1, vx: 0, vy: -1 }, 480],
    ['falling', { x: 10, y: 479.5, r: 1, vx: 0, vy: 1 }, 0],
  ] as const)('a %s dot past the edge re-enters on the other side', (kind, dot, y) => {
    const d = { ...dot };
    stepDot(kind, d, 640, 480);
    expect(d.y).toBe(y);
  });

  it('a drifting dot turns back at the edge', () => {
    const d = { x: 639.8, y: 10, r: 1, vx: 0.4, vy: 0 };
    stepDot('drifting', d, 640, 480);
    expect(d.vx).toBe(-0.4);
  });
});
