// Where the selected personas sit around the orchestrator node.
export const ORBIT_RADIUS = 120;

/** The i-th of n nodes: angle 2π·i/n on a circle of the given radius around the centre. */
export function orbitPosition(i: number, n: number, radius = ORBIT_RADIUS): { x: number; y: number; angle: number } {
  const angle = (2 * Math.PI * i) / n;
  return { x: radius * Math.cos(angle), y: radius * Math.sin(angle), angle };
}
