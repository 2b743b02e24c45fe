// Models trained for fill-in-the-middle: given the text before and after the cursor (the server
// applies the model's own template), they write what fits between. Others only see a prompt.
const FIM_MODEL_PATTERNS: RegExp[] = [
  /qwen2\.5-coder/i,
  /qwen3-coder/i,
  /deepseek-coder/i,
  /codellama.*[:-]code\b/i, // the code variants (codellama:7b-code), not the instruct ones
  /starcoder/i,
  /codestral/i,
  /codegemma/i,
];

export function fillsInTheMiddle(model: string): boolean {
  return FIM_MODEL_PATTERNS.some((pattern) => pattern.test(model));
}

/** Bounds of what goes around the cursor: the nearest text matters, and a request stays small. */
export const FIM_PREFIX_CHARS = 6000;
export const FIM_SUFFIX_CHARS = 3000;

export function boundedSides(prefix: string, suffix: string): { prefix: string; suffix: string } {
  return { prefix: prefix.slice(-FIM_PREFIX_CHARS), suffix: suffix.slice(0, FIM_SUFFIX_CHARS) };
}
