// Fuzzy matching for the command palette: the query's characters must appear in order in the
// text; case and accents do not matter. Runs of consecutive characters and characters at the
// start of a word earn more, so "mc" prefers "Modo Código" over "Terminal Comando".

const BASE = 1;
const CONSECUTIVE = 2;
const WORD_START = 2;
const BEST_PER_CHAR = BASE + CONSECUTIVE + WORD_START;

function stripAccents(s: string): string {
  return s.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
}

const isAlnum = (c: string) => /[\p{L}\p{N}]/u.test(c);
const isUpper = (c: string) => c !== c.toLowerCase() && c === c.toUpperCase();

function wordStarts(s: string): boolean[] {
  return Array.from(s, (c, i) => {
    if (i === 0) return true;
    const prev = s[i - 1];
    return (!isAlnum(prev) && isAlnum(c)) || (isUpper(c) && !isUpper(prev) && isAlnum(prev));
  });
}

/** 0 when `query` is not a subsequence of `text`, otherwise a score in (0, 1]; higher is better. */
export function fuzzyScore(text: string, query: string): number {
  const q = stripAccents(query).toLowerCase().replace(/\s+/g, '');
  if (!q) return 1;
  const plain = stripAccents(text);
  const t = plain.toLowerCase();
  if (q.length > t.length) return 0;
  const starts = wordStarts(plain);

  // best[j]: the best score of the query so far with its last character matched at text[j].
  let best: number[] = new Array(t.length).fill(-Infinity);
  for (let j = 0; j < t.length; j++) {
    if (t[j] === q[0]) best[j] = BASE + (starts[j] ? WORD_START : 0);
  }
  for (let i = 1; i < q.length; i++) {
    const next: number[] = new Array(t.length).fill(-Infinity);
    let earlier = -Infinity; // best over positions < j - 1
    for (let j = 1; j < t.length; j++) {
      if (j >= 2) earlier = Math.max(earlier, best[j - 2]);
      if (t[j] !== q[i]) continue;
      const gain = BASE + (starts[j] ? WORD_START : 0);
      const from = Math.max(earlier, best[j - 1] + CONSECUTIVE);
      if (from > -Infinity) next[j] = from + gain;
    }
    best = next;
  }
  const raw = Math.max(...best);
  if (raw === -Infinity) return 0;
  // Mostly the match quality; a small share for how much of the text the query covers.
  return 0.9 * (raw / (q.length * BEST_PER_CHAR)) + 0.1 * (q.length / t.length);
}

/** cmdk's filter: an item's keywords (its visible label) are matched when present, else its value. */
export function paletteFilter(value: string, search: string, keywords?: string[]): number {
  const candidates = keywords && keywords.length ? keywords : [value];
  return Math.max(...candidates.map((c) => fuzzyScore(c, search)));
}
