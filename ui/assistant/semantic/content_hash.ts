// The content hash of an indexed file, as stored in the index file: over the UTF-16 code units,
// h = h × 31 + c wrapped to a signed 32-bit integer; "{units}_{h in hex}" ("abc" → "3_17862").
export function contentHash(text: string): string {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) | 0;
  return `${text.length}_${h < 0 ? '-' + (-h).toString(16) : h.toString(16)}`;
}
