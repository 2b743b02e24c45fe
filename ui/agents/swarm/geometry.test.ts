import { describe, expect, it } from 'vitest';
import { orbitPosition } from './geometry';

describe('orbitPosition', () => {
  it.each([
    [0, 0, 120, 0],
    [1, 72, 37.08, 114.13],
    [2, 144, -97.08, 70.53],
    [3, 216, -97.08, -70.53],
    [4, 288, 37.08, -114.13],
  ])('the persona %i of five sits at %i° on the 120 px circle', (i, degrees, x, y) => {
    const at = orbitPosition(i, 5);
    expect((at.angle * 180) / Math.PI).toBeCloseTo(degrees, 6);
    expect(at.x).toBeCloseTo(x, 2);
    expect(at.y).toBeCloseTo(y, 2);
    expect(Math.hypot(at.x, at.y)).toBeCloseTo(120, 6);
  });

  it('a single persona sits to the right of the centre, two face each other', () => {
    expect(orbitPosition(0, 1)).toMatchObject({ x: 120, y: 0 });
    expect(orbitPosition(1, 2).x).toBeCloseTo(-120, 6);
  });
});
